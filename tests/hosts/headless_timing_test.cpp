// The timing rules of the headless host, driven directly on the console the
// way the player drives it: input checks, delays and type-ahead emptying.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosts/headless/headless_host.h"

namespace quill {
namespace {

// Plays a sequence of console calls against a script and logs what the
// player would see:
//   K  KeyWaiting      -> "K0" / "K1"
//   R  ReadKey         -> "R<code>@<t>"
//   P  RightPresses    -> "P<n>"
//   C  ClearTypeAhead  -> "C"
//   M  ResetMouse      -> "M"
//   D<ms> Delay        -> "D<ms>"
// Snapshots written on the way appear as "S<label>@<t>", an early end as
// "STOP<code>".
struct Player {
  std::string script;
  int64_t maxTimeMs = 3600000;
  std::ostringstream out;
  // Offset in out of the first byte not yet looked at, so an event is logged once however often
  // Collect runs.
  size_t seen = 0;
  std::vector<std::string> log;

  // Called after a console call and before that call's own entry is logged, so a snap written
  // during the call stands in front of its result, as in "Ss@100 K0". Parsing relies on each event
  // being a whole line that ends in a newline.
  void Collect() {
    std::string all = out.str();
    while (seen < all.size()) {
      size_t nl = all.find('\n', seen);
      auto ev = nlohmann::json::parse(all.substr(seen, nl - seen));
      seen = nl + 1;
      // Other events, such as the closing sound or exit lines, are passed over; seen has already
      // moved beyond them.
      if (ev["event"] == "snap") {
        log.push_back("S" + ev["label"].get<std::string>() + "@" + std::to_string(ev["t"].get<int64_t>()));
      }
    }
  }

  // Builds a fresh console for the script and performs the operations, which are separated by
  // blanks, until they run out or the console stops the run. The log, the stream and seen are not
  // reset here, so a Player serves for one run.
  std::string Run(const std::string& ops) {
    HeadlessOptions opt;
    opt.keysText = script;
    opt.out = &out;
    opt.maxTimeMs = maxTimeMs;
    HeadlessConsole con(opt);
    std::istringstream in(ops);
    try {
      for (std::string op; in >> op;) {
        switch (op[0]) {
          case 'K': {
            // A check does more than look: it can press the next untimed key and write snaps that
            // have come due, so adding or dropping a K in a case changes what follows.
            bool k = con.KeyWaiting();
            Collect();
            log.push_back(k ? "K1" : "K0");
            break;
          }
          case 'R': {
            int code = con.ReadKey();
            Collect();
            // The time is taken after the read, so it shows any jump the read made. With "wait
            // 1500" before Enter, a single R logs R13@1500.
            log.push_back("R" + std::to_string(code) + "@" + std::to_string(con.NowMs()));
            break;
          }
          case 'P': {
            int n = con.RightPresses();
            Collect();
            log.push_back("P" + std::to_string(n));
            break;
          }
          case 'C':
            // No Collect here or after ResetMouse, so a snap written by either would be logged
            // with the next operation that collects.
            con.ClearTypeAhead();
            log.push_back("C");
            break;
          case 'M':
            con.ResetMouse();
            log.push_back("M");
            break;
          case 'D':
            // Logged only once the delay has returned. With a limit of 1000, "D600 D600" would
            // reach 1200, so the second one throws at 1000 and leaves no entry of its own.
            con.Delay(std::stoi(op.substr(1)));
            Collect();
            log.push_back(op);
            break;
          default:
            // A mistyped operation fails the test but does not end the loop, so the rest of the
            // sequence still runs.
            ADD_FAILURE() << "bad op " << op;
        }
      }
    } catch (const HeadlessStop& stop) {
      // Picks up the snap written just before the stop, such as end-of-input or max-time, so that
      // it comes ahead of the STOP entry. Operations after the stop are not performed.
      Collect();
      log.push_back("STOP" + std::to_string(stop.code));
    }
    std::string joined;
    for (const auto& s : log) joined += (joined.empty() ? "" : " ") + s;
    return joined;
  }
};

struct TimingCase {
  std::string what;
  std::string script;
  std::string ops;
  std::string expected;
  // Cases that leave this out get one virtual hour. The case with the huge waits has to raise it,
  // or max-time would end the run before its key came due.
  int64_t maxTimeMs = 3600000;
};

// A key right after a wait is timed: it enters the type-ahead when the clock reaches it, even in
// the middle of a delay. A key without a wait is pressed only when a check or read asks for one,
// so emptying the type-ahead cannot lose it. With "wait 50, Enter, Esc" and "D100 C R", Enter
// arrives at 50, C discards it, and R gets the untimed Esc as R27@100.
TEST(HeadlessTiming, WhatArrivesWhen) {
  // Waits count from the moment the item before was taken, not from when it could have been. In
  // "Enter, wait 500, type x" with "D1000 R R", Enter is taken at 1000, so x comes at 1500. Mouse
  // events are read as codes too, here 128, 132 and 133, but KeyWaiting does not report them.
  const std::vector<TimingCase> cases = {
      {"untimed keys are never lost to an emptying of the type-ahead",
       "type ab", "C C R C R", "C C R97@0 C R98@0"},
      {"one untimed key a check: type abc read by three checks",
       "type abc", "K R K R K R", "K1 R97@0 K1 R98@0 K1 R99@0"},
      {"a key already waiting holds the next untimed one back",
       "type ab", "K K R R", "K1 K1 R97@0 R98@0"},
      {"a pause that empties the type-ahead first still gets its key",
       "Enter\nEsc", "C M D100 P K R M R",
       "C M D100 P0 K1 R13@100 M R27@100"},
      {"a timed key sits in the type-ahead and an emptying discards it",
       "wait 50\nEnter\nEsc", "D100 C R", "D100 C R27@100"},
      {"a timed key due before an emptying is emptied with the rest",
       "wait 0\nEnter\nEsc", "C M D100 P K R", "C M D100 P0 K1 R27@100"},
      {"a timed click due before a mouse reset is forgotten with the count",
       "wait 0\nclick right", "M P R", "M P0 Send-of-input@0 STOP124"},
      {"a timed key arrives at its moment during delays",
       "wait 250\ntype x", "K D100 K D100 K D100 K R",
       "K0 D100 K0 D100 K0 D100 K1 R120@300"},
      {"a read with nothing due jumps the clock to the next moment",
       "wait 1500\nEnter", "R", "R13@1500"},
      {"waits in a row add up", "wait 100\nwait 200\ntype a", "R", "R97@300"},
      {"a sum of waits is held to the largest wait",
       "wait 1099511627776\nwait 1099511627776\ntype a", "R", "R97@1099511627776",
       std::numeric_limits<int64_t>::max()},
      {"a wait counts from when the previous item was taken",
       "Enter\nwait 500\ntype x", "D1000 R R", "D1000 R13@1000 R120@1500"},
      {"a key timed at once after an untimed one follows it into the type-ahead",
       "Enter\nwait 0\ntype x\nEsc", "R C R K C R", "R13@0 C R27@0 K0 C Send-of-input@0 STOP124"},
      {"the same when the untimed key is pressed by a key test",
       "Enter\nwait 0\ntype x\nEsc", "K R C R", "K1 R13@0 C R27@0"},
      {"the same after a jump to a snap",
       "wait 100\nsnap s\nEnter\nwait 0\ntype x\nEsc", "R C R", "Ss@100 R13@100 C R27@100"},
      {"timed keys within one delay keep their order",
       "wait 10\ntype a\nwait 10\ntype b\nwait 10\ntype c", "D100 R R R K",
       "D100 R97@100 R98@100 R99@100 K0"},
      {"a right click counts as a right-button press",
       "click right", "P R", "P1 R132@0"},
      {"a reset of the mouse forgets the press and the queued click",
       "click right\nEnter", "P M K R", "P1 M K1 R13@0"},
      {"a left click is no right-button press",
       "click left", "P R", "P0 R133@0"},
      {"mouse events are no waiting key",
       "mouse up\nEnter", "K K R R", "K0 K0 R128@0 R13@0"},
      {"a timed right click arrives during a pause",
       "wait 300\nclick right", "M D100 P D100 P D100 P",
       "M D100 P0 D100 P0 D100 P1"},
      {"end of input when a read finds nothing left",
       "Enter", "R K R", "R13@0 K0 Send-of-input@0 STOP124"},
      {"a trailing wait holds the end of input back",
       "Enter\nwait 700", "R R", "R13@0 Send-of-input@700 STOP124"},
      {"the type-ahead is read before the run ends",
       "wait 0\ntype a\nwait 0\ntype b", "D10 R R R", "D10 R97@10 R98@10 Send-of-input@10 STOP124"},
      {"max-time in a delay stops at the limit",
       "", "D600 D600", "D600 Smax-time@1000 STOP124", 1000},
      {"max-time in a clock jump",
       "wait 5000\ntype x", "R", "Smax-time@1000 STOP124", 1000},
      {"a delay ending exactly at max-time is allowed",
       "", "D1000 K", "D1000 K0", 1000},
      {"snaps are printed at checks, in order, at or after their moment",
       "snap first\nsnap\nwait 200\nsnap second\nEnter\nsnap after",
       "K D150 K D100 K R K",
       "Sfirst@0 S@0 K0 D150 K0 D100 Ssecond@250 K1 R13@250 Safter@250 K0"},
      {"a snap after a key waits for the check after that key",
       "type ab\nsnap typed", "K R K R K",
       "K1 R97@0 K1 R98@0 Styped@0 K0"},
      {"a snap waits until the key before it is read or discarded",
       "wait 50\ntype x\nsnap s", "D100 K C K", "D100 K1 C Ss@100 K0"},
      {"a snap in a delay waits for the next check",
       "wait 50\nsnap mid", "D100 D100 K", "D100 D100 Smid@200 K0"},
      {"a read prints snaps on its way to a jump",
       "wait 100\nsnap one\nwait 100\nEnter", "R", "Sone@100 R13@200"},
  };
  for (const auto& c : cases) {
    // Names the script and operations on failure, since every row fails at the same line below.
    SCOPED_TRACE(c.what + "\n  script: " + c.script + "\n  ops: " + c.ops);
    // A new Player for each row, because the log and the captured output would otherwise carry
    // over into the next.
    Player p;
    p.script = c.script;
    p.maxTimeMs = c.maxTimeMs;
    // The whole log is compared as one string, so an extra, missing or misplaced snap fails the
    // row as surely as a wrong key or time.
    EXPECT_EQ(p.Run(c.ops), c.expected);
  }
}

}  // namespace
}  // namespace quill
