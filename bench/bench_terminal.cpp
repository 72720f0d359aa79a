// Figures of the terminal host on a pseudo-terminal: CPU used while waiting,
// drift of runs of short delays, and bytes written for screen changes beside
// a reference encoder's.
// A plain program: it prints what it measured.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "hosts/terminal/terminal_host.h"
#include "reference_encoder.h"
#include "support/emulated_terminal.h"
#include "support/headless_run.h"
#include "support/escaped.h"
#include "support/pty_terminal.h"
#include "toolkit/cp437.h"

namespace {

using quill::TerminalConsole;
using quill::TerminalOptions;
using quill::TextScreen;
using quill::test::PtyTerminal;
using SteadyClock = std::chrono::steady_clock;

// User plus system time of the calling thread alone, so work done on other threads does not enter
// the figure.
double ThreadCpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

// The CPU readings enclose the wall readings, so the small cost of reading the clock falls on the
// CPU side. `wait` must do its waiting on this thread to be measured.
template <typename F>
void MeasureCpu(const char* what, F wait) {
  double cpu0 = ThreadCpuSeconds();
  auto t0 = SteadyClock::now();
  wait();
  double wall = Seconds(SteadyClock::now() - t0);
  double cpu = ThreadCpuSeconds() - cpu0;
  std::printf("  %-44s wall %6.3f s  cpu %8.5f s  = %.4f %% of wall\n", what, wall, cpu,
              100.0 * cpu / wall);
}

void Fill(TextScreen& s, uint8_t ch, uint8_t attr) {
  for (int r = 1; r <= quill::kScreenRows; ++r)
    for (int c = 1; c <= quill::kScreenCols; ++c) s.Set(c, r, quill::Cell{ch, attr});
}

// Presents the damaged part of `s` and returns how many bytes that added to the output. The first
// wait lets earlier output arrive before the count is taken, and the second lets this frame's
// arrive; without them bytes would be charged to the wrong frame. Clearing the damage makes the
// next call start from what this one has shown.
size_t BytesFor(PtyTerminal& pty, TerminalConsole& console, TextScreen& s) {
  pty.WaitQuiet(60);
  size_t before = pty.OutputSize();
  console.Present(s, s.Damaged());
  s.ClearDamage();
  pty.WaitQuiet(60);
  return pty.OutputSize() - before;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  // --quick: shorter waits; --show: the bytes of both encoders for each case.
  bool quick = false, show = false;
  for (int i = 1; i < argc; ++i) {
    quick = quick || std::string(argv[i]) == "--quick";
    show = show || std::string(argv[i]) == "--show";
  }
  const int waitMs = quick ? 2000 : 10000;

  PtyTerminal pty;
  if (!pty.Ok()) {
    std::fprintf(stderr, "bench_terminal: no pseudo-terminal\n");
    return 1;
  }
  TerminalOptions options;
  options.inFd = options.outFd = pty.Slave();
  // Declared after pty, so it is destroyed first, while the descriptor it reads and writes still
  // belongs to a live object.
  TerminalConsole console(options);
  TextScreen screen;
  // Puts the starting screen out now, so that this first full output is not part of the timings
  // below.
  console.Present(screen, screen.Damaged());
  screen.ClearDamage();

  std::printf("CPU of the waiting thread (getrusage, RUSAGE_THREAD):\n");
  MeasureCpu("one Delay of the whole wait", [&] { console.Delay(waitMs); });
  // The same total wait cut into 100 ms pieces: 100 rounds for 10000 ms, 20 with --quick. Set
  // beside the single Delay, it shows what waking up and polling for a key cost.
  MeasureCpu("a timed wait: Delay(100) + KeyWaiting, looped", [&] {
    for (int i = 0; i < waitMs / 100; ++i) {
      console.Delay(100);
      if (console.KeyWaiting()) break;
    }
  });

  std::printf("Drift of runs of short delays (goal: within 1 %%):\n");
  for (int run = 0; run < 5; ++run) {
    auto t0 = SteadyClock::now();
    // Each round asks for 2 + 20 ms, so 40 rounds ask for 880 ms. The time spent in the calls
    // themselves is inside the measured span, and a positive error means the run ended late.
    for (int i = 0; i < 40; ++i) {
      console.Tone(200);
      console.Delay(2);
      console.Tone(0);
      console.Delay(20);
    }
    double ms = Seconds(SteadyClock::now() - t0) * 1000.0;
    std::printf("  40 x (2 ms + 20 ms): %8.3f ms for 880 ms, error %+.3f %%\n", ms,
                100.0 * (ms - 880.0) / 880.0);
  }
  {
    // A typing effect: one character, one Present and 2 ms, 500 times.
    auto t0 = SteadyClock::now();
    for (int i = 0; i < 500; ++i) {
      // Fills rows from column 1 of row 2: i = 0 is column 1, row 2; i = 80 is column 1, row 3;
      // the last, i = 499, is column 20, row 8.
      screen.Set(1 + i % 80, 2 + (i / 80), quill::Cell{'x', 0x1E});
      console.Present(screen, screen.Damaged());
      screen.ClearDamage();
      console.Delay(2);
    }
    double ms = Seconds(SteadyClock::now() - t0) * 1000.0;
    std::printf("  500 x (Present + 2 ms):  %8.3f ms for 1000 ms, error %+.3f %%\n", ms,
                100.0 * (ms - 1000.0) / 1000.0);
  }

  std::printf("Bytes written to the terminal (xterm-256color, 80 x 25), beside a reference encoder:\n");
  std::printf("  %-38s %9s %9s %6s\n", "what", "quillplay", "reference", "ratio");
  quill::bench::ReferenceEncoder reference;
  quill::test::EmulatedTerminal check(quill::kScreenRows, quill::kScreenCols);
  bool referenceRight = true;
  // Both encoders go through the same frames; `what` empty: a set-up frame.
  auto frame = [&](const char* what, const TextScreen& next) {
    // Copies `next` into the one screen that both encoders read, so each encodes its change from
    // the same previous frame to the same new one.
    for (int r = 1; r <= quill::kScreenRows; ++r)
      for (int c = 1; c <= quill::kScreenCols; ++c) screen.Set(c, r, next.At(c, r));
    screen.SetCursor(next.Cursor());
    const size_t ours = BytesFor(pty, console, screen);
    const std::string ref = reference.Frame(screen);
    if (show && what && *what) {
      std::string o = pty.Output();
      // The output holds everything since the start; its last `ours` bytes are this frame's,
      // because BytesFor has just waited for them.
      std::fprintf(stderr, "%s\n  ours      %s\n  reference %s\n", what,
                   quill::test::Escaped(o.substr(o.size() - ours)).c_str(),
                   quill::test::Escaped(ref).c_str());
    }
    // Set-up frames are fed too: the reference sends only differences, so the emulator has to see
    // every frame in order to stay in step.
    check.Feed(ref);
    for (int r = 1; r <= quill::kScreenRows; ++r)
      for (int c = 1; c <= quill::kScreenCols; ++c) {
        // The emulator counts rows and columns from 0 and the screen from 1. A character with no
        // Unicode form is expected as a blank, as the reference encoder writes it. One mismatch in
        // any frame settles the verdict for the whole run.
        char32_t want = quill::Cp437ToUnicode(screen.At(c, r).ch);
        if (check.At(r - 1, c - 1).ch != (want ? want : U' ')) referenceRight = false;
      }
    if (what && *what) {
      // Below 1 the player wrote fewer bytes than the reference. A frame for which the reference
      // writes nothing prints 0 instead of dividing by zero.
      std::printf("  %-38s %9zu %9zu %6.2f\n", what, ours, ref.size(),
                  ref.empty() ? 0.0 : static_cast<double>(ours) / static_cast<double>(ref.size()));
    }
    return std::pair<size_t, size_t>(ours, ref.size());
  };
  TextScreen next;
  next.SetCursor({1, 1, false});
  // A set-up frame brings both encoders to a known screen without printing a row. The same is done
  // with 'A' before 'B', so that the measured frame changes characters but no colours.
  frame("", next);
  Fill(next, 'A', 0x1E);
  frame("", next);
  Fill(next, 'B', 0x1E);
  frame("every cell's character changes", next);
  // The characters stay 'B' and only the attributes change. The first value differs between
  // neighbouring columns and the second steps every 16: column 15 gives 15 and 0, column 16 gives
  // 0 and 1, column 80 gives 0 and 5.
  for (int r = 1; r <= quill::kScreenRows; ++r)
    for (int c = 1; c <= quill::kScreenCols; ++c)
      next.Set(c, r, quill::Cell{'B', static_cast<uint8_t>(quill::MakeAttr(c % 16, (c / 16) % 8))});
  frame("every cell a different colour", next);
  // Keeps the cell's own attribute, so the character is the only difference.
  next.Set(40, 12, quill::Cell{'C', next.At(40, 12).attr});
  frame("one cell changes", next);

  std::string keys;
  // Each snapshot is asked for before the Enter that moves on, so the first two show successive
  // stops of the tour.
  for (int i = 0; i < 3; ++i) keys += "snap\nEnter\n";
  auto tour = quill::test::RunHeadless(std::filesystem::path(QUILL_SOURCE_DIR) / "examples" / "tour", keys);
  auto snaps = tour.Snaps();
  if (snaps.size() >= 2) {
    frame("", quill::test::ScreenOfSnap(snaps[0]));
    frame("tour page 1 to page 2", quill::test::ScreenOfSnap(snaps[1]));
    // The same page before its pause bar: row 25 blank.
    TextScreen page = quill::test::ScreenOfSnap(snaps[1]);
    TextScreen before = page;
    // Blanks row 25 in the colour found at the start of row 24, so that going back to `page`
    // changes that row alone.
    for (int c = 1; c <= quill::kScreenCols; ++c) before.Set(c, 25, quill::Cell{' ', page.At(1, 24).attr});
    frame("", before);
    frame("the pause bar appears", page);
  }
  {
    const char* text = "Typing one character at a time";
    size_t oursMin = SIZE_MAX, oursMax = 0, refMin = SIZE_MAX, refMax = 0, oursSum = 0, refSum = 0, n = 0;
    for (const char* p = text; *p; ++p, ++n) {
      // Starts from the screen as last shown, so each frame adds one character; the 30 characters
      // land in columns 5 to 34 of row 10. The first has to bring the cursor there, while a later
      // one can cost the reference a single byte, which is why the range is printed as well as the
      // mean.
      next = screen;
      next.Set(5 + static_cast<int>(p - text), 10, quill::Cell{static_cast<uint8_t>(*p), 0x1E});
      auto [o, r] = frame("", next);
      oursMin = std::min(oursMin, o);
      oursMax = std::max(oursMax, o);
      refMin = std::min(refMin, r);
      refMax = std::max(refMax, r);
      oursSum += o;
      refSum += r;
    }
    // The ratio of the sums equals the ratio of the means, as both encoders wrote the same number
    // of frames.
    std::printf("  %-38s %3zu to %3zu %3zu to %3zu %6.2f (mean)\n", "one character of a typing effect",
                oursMin, oursMax, refMin, refMax,
                static_cast<double>(oursSum) / static_cast<double>(refSum));
  }
  // Damage only says where to look. With no cell different from what was last shown, this count is
  // the price of the marking alone.
  screen.MarkAllDamaged();
  std::printf("  all rows marked damaged, none changed:  %zu bytes\n", BytesFor(pty, console, screen));
  std::printf("  the reference's output checked in a terminal emulator: %s\n",
              referenceRight ? "every cell right" : "WRONG CELLS");
  // Comes after the last count, so whatever leaving the terminal writes is in no figure.
  console.Restore();
  return 0;
}
