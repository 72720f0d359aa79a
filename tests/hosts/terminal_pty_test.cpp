// The terminal host driven through a pseudo-terminal: bytes typed on the
// master side come out as KeyCodes, the screen goes out as terminal bytes,
// and the terminal's modes are given back on every way out.
#include "hosts/terminal/terminal_host.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/escaped.h"
#include "support/pty_terminal.h"
#include "toolkit/cp437.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

using test::PtyTerminal;
using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

using test::Escaped;

// True when `out` holds an SGR sequence with the parameter `param` (alone or
// among others).
bool HasSgrParam(const std::string& out, const std::string& param) {
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    std::string params = ";" + out.substr(at + 2, end - at - 2) + ";";
    if (params.find(";" + param + ";") != std::string::npos) return true;
  }
  return false;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class TerminalPty : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  static TerminalOptions On(const PtyTerminal& pty) {
    TerminalOptions o;
    o.inFd = pty.Slave();
    o.outFd = pty.Slave();
    return o;
  }
  // Types `bytes` and a Ctrl-A after them, and returns the KeyCodes that came
  // before the Ctrl-A (code 1).
  static std::vector<int> TypeAndRead(TerminalConsole& console, PtyTerminal& pty,
                                      const std::string& bytes) {
    pty.Type(bytes + "\x01");
    std::vector<int> codes;
    auto end = SteadyClock::now() + Ms(2000);
    while (SteadyClock::now() < end) {
      if (!console.KeyWaiting()) {
        console.Delay(2);
        continue;
      }
      for (;;) {
        int k = console.ReadKey();
        if (k == 1) return codes;
        codes.push_back(k);
      }
    }
    ADD_FAILURE() << "no sentinel key arrived";
    return codes;
  }
};

TEST_F(TerminalPty, TypedBytesArriveAsKeyCodes) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  TerminalConsole console(On(pty));
  struct Case {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"hi", {'h', 'i'}},
      {"\r\x7f\t", {key::Enter, key::Backspace, key::Tab}},
      {"\x1b[A\x1b[B\x1b[D\x1b[C", {key::Up, key::Down, key::Left, key::Right}},
      {"\x1bOA", {key::Up}},
      {"\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
       {key::Home, key::End, key::PgUp, key::PgDn, key::Ins, key::Del}},
      {"\x1bOP\x1bOS\x1b[15~\x1b[21~", {key::F1, key::F1 + 3, key::F1 + 4, key::F10}},
      {"\xc3\xa9\xe2\x96\x93", {130, 178}},  // é ▓
      {"\xe2\x82\xac", {}},                   // € has no code
      {"\x1b[<2;5;5M\x1b[<2;5;5m", {key::RightButton}},
      {"\x1b[<0;5;5M\x1b[<35;6;5M", {key::LeftButton, key::MouseRight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.bytes));
    EXPECT_EQ(TypeAndRead(console, pty, c.bytes), c.codes);
  }
}

TEST_F(TerminalPty, EscArrivesWithoutALongDelay) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  TerminalConsole console(On(pty));
  auto t0 = SteadyClock::now();
  pty.Type("\x1b");
  while (!console.KeyWaiting() && SteadyClock::now() - t0 < Ms(1000)) console.Delay(1);
  auto elapsed = SteadyClock::now() - t0;
  ASSERT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(), key::Esc);
  EXPECT_LT(elapsed, Ms(500));  // far below the usual one-second escape delay, with room for a loaded machine

  // A sequence whose rest comes a moment later is still one key.
  pty.Type("\x1b[");
  EXPECT_FALSE(console.KeyWaiting());
  pty.Type("B");
  EXPECT_EQ(TypeAndRead(console, pty, ""), std::vector<int>{key::Down});
}

TEST_F(TerminalPty, MouseEventsQueueButOnlyKeysCountAsWaiting) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  {
    TerminalConsole console(On(pty));
    ASSERT_TRUE(console.Caps().mouse);
    ASSERT_TRUE(pty.WaitForOutput("\x1b[?1003h\x1b[?1006h"));

    pty.Type("\x1b[<35;10;10M\x1b[<35;10;9M\x1b[<2;10;9M\x1b[<2;10;9m");
    console.Delay(30);
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_EQ(console.RightPresses(), 1);
    EXPECT_EQ(console.ReadKey(), key::MouseUp);
    EXPECT_EQ(console.ReadKey(), key::RightButton);

    // ResetMouse forgets presses and mouse events but keeps the keys.
    pty.Type("\x1b[<2;10;9Mk\x1b[<0;10;9M");
    console.Delay(30);
    EXPECT_EQ(console.RightPresses(), 2);
    console.ResetMouse();
    EXPECT_EQ(console.RightPresses(), 0);
    ASSERT_TRUE(console.KeyWaiting());
    EXPECT_EQ(console.ReadKey(), 'k');
    EXPECT_FALSE(console.KeyWaiting());

    pty.Type("ab\x1b[<0;10;9M");
    console.Delay(30);
    console.ClearTypeAhead();
    EXPECT_FALSE(console.KeyWaiting());
    EXPECT_EQ(TypeAndRead(console, pty, "c"), std::vector<int>{'c'});
    pty.ClearOutput();
  }
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?1006l\x1b[?1003l"));
}

// What one read brings arrived together: an emptying of the type-ahead drops
// what came before the lesson asked, never the rest of a burst it has begun
// to read.
TEST_F(TerminalPty, AnEmptyingKeepsTheRestOfTheBurstBeingRead) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  TerminalConsole console(On(pty));
  ASSERT_TRUE(pty.WaitForOutput("\x1b[?1003h\x1b[?1006h"));
  // Typed before the lesson asked: all of it goes (the report places the
  // mouse).
  pty.Type("\x1b[D \r\x1b[<35;10;10M");
  console.Delay(30);
  console.ClearTypeAhead();
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(TypeAndRead(console, pty, ""), std::vector<int>{});

  // Left, Space, Enter, the mouse one cell right, a left click: read one at
  // a time, emptying the type-ahead before each.
  const std::string burst = "\x1b[D \r\x1b[<35;11;10M\x1b[<0;11;10M\x1b[<0;11;10m";
  const std::vector<int> codes = {key::Left, ' ', key::Enter, key::MouseRight, key::LeftButton};
  pty.Type(burst);
  console.Delay(30);
  // Should keys be lost, Ctrl-A (code 1) comes after two seconds instead.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(Ms(10));
    if (!done) pty.Type("\x01");
  });
  std::vector<int> got;
  for (size_t i = 0; i < codes.size(); ++i) {
    const int k = console.ReadKey();
    if (k == 1) break;
    got.push_back(k);
    console.ClearTypeAhead();
  }
  done = true;
  watchdog.join();
  EXPECT_EQ(got, codes);
  EXPECT_FALSE(console.KeyWaiting());

  // A later burst that came while the lesson was busy goes; the rest of the
  // one being read stays.
  pty.Type("ab");
  console.Delay(30);
  EXPECT_EQ(console.ReadKey(), 'a');
  pty.Type("cd");
  console.Delay(30);
  console.ClearTypeAhead();
  EXPECT_EQ(TypeAndRead(console, pty, ""), std::vector<int>{'b'});

  // Discarding (for the consent to a host command) drops that rest too.
  pty.Type("yn");
  console.Delay(30);
  EXPECT_EQ(console.ReadKey(), 'y');
  console.DiscardTypeAhead();
  EXPECT_EQ(TypeAndRead(console, pty, ""), std::vector<int>{});
}

TEST_F(TerminalPty, CellsGoOutAsTheirPcGlyphs) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  TerminalConsole console(On(pty));
  TextScreen screen;
  const uint8_t codes[] = {1, 3, 14, 24, 127, 201, 205, 176, 219, 130, 227, 255};
  for (int i = 0; i < static_cast<int>(sizeof codes); ++i) {
    screen.Set(2 + i, 3, Cell{codes[i], MakeAttr(14, 1)});
  }
  screen.SetCursor({5, 5, false});
  pty.ClearOutput();
  console.Present(screen, screen.Damaged());
  for (uint8_t code : codes) {
    std::string glyph;
    AppendUtf8(glyph, Cp437ToUnicode(code));
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_TRUE(pty.WaitForOutput(glyph, 1000));
  }
  EXPECT_EQ(pty.Output().find('\x01'), std::string::npos);

  console.Bell();
  EXPECT_TRUE(pty.WaitForOutput("\x07", 1000));
}

TEST_F(TerminalPty, OnlyChangedCellsAreWrittenAgain) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  TerminalConsole console(On(pty));
  TextScreen screen;
  screen.SetCursor({1, 1, false});
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) screen.Set(c, r, Cell{'A', 0x1E});
  console.Present(screen, screen.Damaged());
  screen.ClearDamage();
  pty.WaitQuiet();
  // Each change with what it may cost at most: a cell anywhere (a move and
  // the character), the next character of a typing effect (just itself), a
  // cell in other colours (a move, one merged SGR sequence, the character).
  struct Case {
    const char* what;
    int col, row;
    Cell cell;
    size_t most;
  } cases[] = {
      {"one cell", 40, 12, Cell{'B', 0x1E}, 10},
      {"the next one", 41, 12, Cell{'C', 0x1E}, 1},
      {"one cell in other colours", 10, 20, Cell{'D', MakeAttr(15, 4)}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = pty.OutputSize();
    screen.Set(c.col, c.row, c.cell);
    console.Present(screen, screen.Damaged());
    screen.ClearDamage();
    pty.WaitQuiet();
    size_t bytes = pty.OutputSize() - before;
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, c.most) << Escaped(pty.Output().substr(pty.Output().size() - bytes));
  }

  // Rows reported damaged but unchanged cost nothing.
  size_t before = pty.OutputSize();
  console.Present(screen, 0xFFFFFFu);
  pty.WaitQuiet();
  EXPECT_EQ(pty.OutputSize() - before, 0u);
}

TEST_F(TerminalPty, AttributesBecomeTerminalColours) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  TerminalConsole console(On(pty));
  TextScreen screen;
  console.Present(screen, screen.Damaged());
  screen.ClearDamage();
  struct Case {
    uint8_t attr;
    std::vector<std::string> sequences;  // each in one of its usual forms
  } cases[] = {
      {MakeAttr(14, 1), {"93", "44"}},   // yellow on blue
      {MakeAttr(7, 4), {"37", "41"}},    // light grey on red
      {MakeAttr(6, 0), {"33", "40"}},    // brown: the terminal's dark yellow
      {MakeAttr(8, 3), {"90", "46"}},    // dark grey on cyan
      {MakeAttr(9, 5), {"94", "45"}},    // light blue on magenta
      {MakeAttr(15 + 128, 2), {"97", "42", "5"}},  // blinking white on green
  };
  int col = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("attribute " + std::to_string(c.attr));
    pty.WaitQuiet();
    pty.ClearOutput();
    screen.Set(col++, 5, Cell{'#', c.attr});
    console.Present(screen, screen.Damaged());
    screen.ClearDamage();
    pty.WaitQuiet();
    std::string out = pty.Output();
    for (const std::string& seq : c.sequences) {
      EXPECT_TRUE(HasSgrParam(out, seq)) << seq << " in " << Escaped(out);
    }
  }
}

TEST_F(TerminalPty, CapabilitiesFollowTheTerminalType) {
  struct Case {
    const char* term;
    bool colour;
    int colours;
    bool mouse;
  } cases[] = {
      {"xterm-256color", true, 16, true},
      {"xterm", true, 8, true},
      {"linux", true, 8, false},
      {"vt100", false, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    setenv("TERM", c.term, 1);
    PtyTerminal pty;
    ASSERT_TRUE(pty.Ok());
    TerminalConsole console(On(pty));
    Capabilities caps = console.Caps();
    EXPECT_EQ(caps.colour, c.colour);
    EXPECT_EQ(caps.colours, c.colours);
    EXPECT_EQ(caps.mouse, c.mouse);
    EXPECT_FALSE(caps.sound);
    if (std::string(c.term) == "xterm") {
      // Eight colours: a bright foreground is the dark one in bold.
      TextScreen screen;
      screen.Set(1, 1, Cell{'Y', MakeAttr(14, 1)});
      // The last of the 64 pairs of a 64-pair terminal works too.
      screen.Set(2, 1, Cell{'G', MakeAttr(7, 7)});
      pty.ClearOutput();
      console.Present(screen, screen.Damaged());
      EXPECT_TRUE(pty.WaitForOutput("G", 1000)) << Escaped(pty.Output());
      pty.WaitQuiet();
      std::string out = pty.Output();
      for (const char* param : {"33", "1", "37", "47"}) {
        EXPECT_TRUE(HasSgrParam(out, param)) << param << " in " << Escaped(out);
      }
    }
    if (!c.mouse) {
      EXPECT_EQ(pty.Output().find("\x1b[?1003h"), std::string::npos);
    }
  }
}

TEST_F(TerminalPty, ModesAreGivenBackAsTheyWere) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  termios before{}, during{}, after{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
  {
    TerminalConsole console(On(pty));
    TextScreen screen;
    console.Present(screen, screen.Damaged());
    ASSERT_EQ(tcgetattr(pty.Slave(), &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));  // raw while playing
    console.Restore();
    ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
    EXPECT_TRUE(SameModes(before, after));
    console.Restore();  // a second time does nothing
    EXPECT_FALSE(console.KeyWaiting());
    TerminalConsole again(On(pty));  // the terminal can be taken again
    EXPECT_THROW(TerminalConsole(On(pty)), std::runtime_error);  // but by one at a time
  }
  ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
  EXPECT_TRUE(SameModes(before, after));
}

TEST_F(TerminalPty, SmallTerminalAsksToGrowThenHoldsTheLessonBehindANotice) {
  PtyTerminal pty(80, 24);
  ASSERT_TRUE(pty.Ok());
  TerminalConsole console(On(pty));
  // First the terminal is asked for 80 x 25, then the notice goes up.
  EXPECT_TRUE(pty.WaitForOutput("\x1b[8;25;80t"));
  EXPECT_TRUE(pty.WaitForOutput("Please enlarge the terminal to at least 80 x 25."));
  TextScreen screen;
  for (int c = 0; c < 11; ++c) screen.Set(30 + c, 12, Cell{static_cast<uint8_t>("Lesson text"[c]), 0x1E});

  // Keys typed at the notice do not reach the lesson, and its clock stands
  // still until the terminal is large enough.
  const int64_t lessonStart = console.NowMs();
  const auto wallStart = SteadyClock::now();
  std::thread reader([&pty] {
    pty.Type("xyz");
    std::this_thread::sleep_for(Ms(400));
    pty.SetSize(100, 30);
    kill(getpid(), SIGWINCH);
  });
  console.Present(screen, screen.Damaged());  // held until the resize
  reader.join();
  EXPECT_GE(SteadyClock::now() - wallStart, Ms(400));
  EXPECT_LT(console.NowMs() - lessonStart, 300);
  EXPECT_TRUE(pty.WaitForOutput("Lesson text"));
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(TypeAndRead(console, pty, "k"), std::vector<int>{'k'});
}

TEST_F(TerminalPty, WithoutUtf8BoxesUseTheLineDrawingSet) {
  setenv("LC_ALL", "C", 1);
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  {
    TerminalConsole console(On(pty));
    TextScreen screen;
    const uint8_t codes[] = {201, 205, 187, 186, 196, 179, 219, 176, 130, 1, 3, 171};
    for (int i = 0; i < static_cast<int>(sizeof codes); ++i) {
      screen.Set(2 + i, 2, Cell{codes[i], 0x07});
    }
    console.Present(screen, screen.Damaged());
    console.Restore();
  }
  pty.WaitQuiet();
  std::string out = pty.Output();
  EXPECT_NE(out.find("\x1b(0"), std::string::npos) << Escaped(out);  // line drawing on
  for (unsigned char c : out) {
    ASSERT_LT(c, 0x80) << Escaped(out);
  }
  EXPECT_NE(out.find('e'), std::string::npos);  // é without its accent
}

TEST_F(TerminalPty, CommandOutputGoesToTheReceiverNotTheTerminal) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  unsetenv("COMSPEC");
  {
    TerminalConsole console(On(pty));
    std::string got;
    console.RunCommand("echo from-command-xyz; echo on-stderr-xyz >&2", "",
                       [&got](std::string_view s) { got.append(s); });
    EXPECT_EQ(got, "from-command-xyz\non-stderr-xyz\n");
    console.Restore();
  }
  pty.WaitQuiet();
  EXPECT_EQ(pty.Output().find("xyz"), std::string::npos);

  TerminalOptions o = On(pty);
  o.noCommands = true;
  TerminalConsole quiet(o);
  bool called = false;
  quiet.RunCommand("touch should-not-exist-quill", "/nonexistent",
                   [&called](std::string_view) { called = true; });
  EXPECT_FALSE(called);
}

TEST_F(TerminalPty, DelaysKeepTimeAndKeysTypedMeanwhileWait) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  TerminalConsole console(On(pty));
  pty.Type("q");
  auto t0 = SteadyClock::now();
  for (int i = 0; i < 20; ++i) console.Delay(5);
  auto elapsed = SteadyClock::now() - t0;
  EXPECT_GE(elapsed, Ms(100));
  EXPECT_LT(elapsed, Ms(500));  // the precise drift figure is the benchmark's; this allows a loaded machine
  ASSERT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(), 'q');

  // After a wait for a key the next delay starts afresh, not in arrears.
  std::thread typist([&pty] {
    std::this_thread::sleep_for(Ms(120));
    pty.Type("w");
  });
  EXPECT_EQ(console.ReadKey(), 'w');
  typist.join();
  t0 = SteadyClock::now();
  console.Delay(30);
  EXPECT_GE(SteadyClock::now() - t0, Ms(30));
}

// Ways out that end the program: the child plays on the pty, the parent ends
// it and checks the exit status and the terminal's modes.
TEST_F(TerminalPty, SignalsAndCtrlCEndThePlayerWithTheTerminalGivenBack) {
  struct Case {
    const char* name;
    int signal;         // sent to the child, or 0
    const char* typed;  // typed on the terminal, or null
    int status;
    bool inCommand;     // the player is running a long host command meanwhile
  } cases[] = {
      {"SIGTERM", SIGTERM, nullptr, 143, false},
      {"SIGHUP", SIGHUP, nullptr, 129, false},
      {"SIGINT", SIGINT, nullptr, 130, false},
      {"Ctrl-C typed", 0, "\x03", 130, false},
      {"SIGTERM during a host command", SIGTERM, nullptr, 143, true},
      {"Ctrl-C typed during a host command", 0, "\x03", 130, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal pty;
    ASSERT_TRUE(pty.Ok());
    termios before{}, after{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    pid_t pid = pty.Fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      TerminalConsole console(On(pty));
      TextScreen screen;
      console.Present(screen, screen.Damaged());
      if (write(ready[1], "r", 1) != 1) _exit(90);
      if (c.inCommand) console.RunCommand("sleep 20", "", nullptr);
      for (;;) console.ReadKey();
    }
    close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 3000), 1);
    char r;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    close(ready[0]);
    if (c.signal) kill(pid, c.signal);
    if (c.typed) pty.Type(c.typed);
    int status = 0;
    if (!test::WaitForChild(pid, status, 15000)) FAIL() << "the player did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
    EXPECT_TRUE(SameModes(before, after));
    EXPECT_TRUE(pty.WaitForOutput("\x1b[?1006l\x1b[?1003l"));
  }
}

// A crash still gives the terminal back, and is still reported as the crash.
TEST_F(TerminalPty, CrashGivesTheTerminalBackAndStillCrashes) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  termios before{}, after{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
  std::fflush(nullptr);
  pid_t pid = pty.Fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // No core file from the crash on purpose.
    struct rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    TerminalConsole console(On(pty));
    TextScreen screen;
    console.Present(screen, screen.Damaged());
    std::abort();
  }
  int status = 0;
  if (!test::WaitForChild(pid, status, 15000)) FAIL() << "the crashed player did not end";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
  EXPECT_TRUE(SameModes(before, after));
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?1006l\x1b[?1003l"));
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?1049l"));  // the alternate screen is left
}

}  // namespace
}  // namespace quill
