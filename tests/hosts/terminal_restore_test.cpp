// The terminal host and the terminals it refuses, the keyboard when standard
// input is not a terminal, and the terminal modes put back after a host
// command and at exit, seen through a terminal emulator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "hosts/terminal/terminal_host.h"
#include "support/emulated_terminal.h"
#include "support/escaped.h"
#include "support/headless_run.h"
#include "support/pty_terminal.h"
#include "toolkit/cp437.h"

namespace quill {
namespace {

using test::EmulatedTerminal;
using test::Escaped;
using test::PtyTerminal;

TerminalOptions On(const PtyTerminal& pty) {
  TerminalOptions o;
  o.inFd = o.outFd = pty.Slave();
  return o;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

class TerminalRestore : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COMSPEC");
  }
};

TEST_F(TerminalRestore, TerminalsThatCannotPlaceTheCursorAreRefusedLikeUnknownOnes) {
  struct Case {
    const char* term;
    const char* message;
  } cases[] = {
      {"dumb", "the terminal type \"dumb\" cannot place the cursor; set TERM to the type of your terminal"},
      {"no-such-terminal-xyz",
       "the terminal type \"no-such-terminal-xyz\" is not known; set TERM to the type of your terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    setenv("TERM", c.term, 1);
    PtyTerminal pty;
    ASSERT_TRUE(pty.Ok());
    termios before{}, after{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
    try {
      TerminalConsole console(On(pty));
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    pty.WaitQuiet(30);
    EXPECT_EQ(pty.Output(), "");  // nothing was written
    ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
    EXPECT_TRUE(SameModes(before, after));
  }
}

// A child without a controlling terminal plays with standard input a pipe:
// the keyboard is read from the terminal the screen goes to; with no
// terminal at all, one message suggests --headless.
TEST_F(TerminalRestore, KeysComeFromTheTerminalWhenStandardInputIsNot) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  pid_t pid = pty.Fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();  // no controlling terminal
    int p[2];
    if (pipe(p) != 0) _exit(90);
    TerminalOptions o;
    o.inFd = p[0];
    o.outFd = pty.Slave();
    TerminalConsole console(o);
    TextScreen screen;
    console.Present(screen, screen.Damaged());
    _exit(console.ReadKey() == 'k' ? 0 : 91);
  }
  pty.WaitForOutput("\x1b[?25l");
  pty.Type("k");
  int status = 0;
  ASSERT_TRUE(test::WaitForChild(pid, status, 5000) && WIFEXITED(status)) << "the child did not read the key";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    TerminalOptions o;
    o.inFd = fds[0];
    o.outFd = fds[1];
    try {
      TerminalConsole console(o);
    } catch (const std::runtime_error& e) {
      _exit(std::string(e.what()).find("use --headless") != std::string::npos ? 0 : 92);
    }
    _exit(93);
  }
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(fds[0]);
  close(fds[1]);
}

// A host command finds the player's terminal through /proc and breaks every
// mode: afterwards the player has put them all back and redrawn its screen;
// and whatever is left broken at exit is put back for the shell.
TEST_F(TerminalRestore, ModesArePutBackAfterAHostCommandAndAtExit) {
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  EmulatedTerminal emu(25, 80);
  termios before{}, during{}, after{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
  const std::string tty = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(pty.Slave());
  {
    TerminalConsole console(On(pty));
    ASSERT_TRUE(console.Caps().mouse);
    TextScreen screen;
    screen.Set(10, 5, Cell{'Q', 0x1E});
    screen.SetCursor({1, 1, false});
    console.Present(screen, screen.Damaged());
    screen.ClearDamage();
    // Autowrap, cursor keys, cursor, colour, mouse, alternate screen, the
    // screen itself, and the line discipline.
    const std::string breaker = "printf '\\033[?7l\\033[?1h\\033[?25h\\033[31;45m\\033[?1003l\\033[?1006l"
                                "\\033[2J\\033[?1049l' > " + tty + "; stty sane < " + tty;
    console.RunCommand(breaker, "", nullptr);
    pty.WaitQuiet(30);
    emu.Feed(pty.Output());
    ASSERT_EQ(tcgetattr(pty.Slave(), &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG)) << "line discipline";
    EXPECT_FALSE(during.c_oflag & ONLCR) << "line discipline";
    EXPECT_TRUE(emu.AltScreen());
    EXPECT_FALSE(emu.CursorVisible());
    EXPECT_NE(emu.Mouse(), 0);
    EXPECT_EQ(emu.UpKey(), "\x1b[A");  // the keypad in its normal mode
    const auto q = emu.At(4, 9);
    EXPECT_EQ(q.ch, U'Q');
    EXPECT_EQ(q.fg, 11);
    EXPECT_EQ(q.bg, 4);
    EXPECT_EQ(emu.At(4, 10).bg, 0);
    // Autowrap is on again: the emulator wraps a long line.
    EmulatedTerminal probe(25, 80);
    probe.Feed(pty.Output() + "\x1b[10;1H" + std::string(85, 'w'));
    EXPECT_EQ(probe.At(10, 4).ch, U'w') << "autowrap";

    // Broken again behind the player's back, just before it ends.
    const char broken[] = "\x1b[?7l\x1b[?1h\x1b[?25l\x1b[35m";
    ASSERT_EQ(write(pty.Slave(), broken, sizeof broken - 1), static_cast<ssize_t>(sizeof broken - 1));
    pty.WaitQuiet(30);
    pty.ClearOutput();
    emu.Feed(broken);
  }
  pty.WaitQuiet(30);
  const std::string leaving = pty.Output();
  emu.Feed(leaving);
  EXPECT_FALSE(emu.AltScreen()) << Escaped(leaving);
  EXPECT_TRUE(emu.CursorVisible());
  EXPECT_EQ(emu.Mouse(), 0);
  EXPECT_EQ(emu.UpKey(), "\x1b[A");
  emu.Feed("\x1b[10;1H" + std::string(85, 'w') + "\x1b[m");
  EXPECT_EQ(emu.At(10, 4).ch, U'w') << "autowrap";
  EXPECT_EQ(emu.At(10, 4).fg, -1) << "colours";
  ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
  EXPECT_TRUE(SameModes(before, after));
}

// Starts quillplay on the lesson `dir` with `pty` as its controlling terminal
// and its standard output and error; standard input is the terminal too, or
// /dev/null when `stdinNull`. TERM is set to `term` when one is given.
pid_t PlayOnPty(PtyTerminal& pty, const std::filesystem::path& dir, const char* term, bool stdinNull) {
  const pid_t pid = pty.Fork();
  if (pid == 0) {
    setsid();
    ioctl(pty.Slave(), TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(pty.Slave(), fd);
    if (stdinNull) dup2(open("/dev/null", O_RDONLY), 0);
    if (term != nullptr) setenv("TERM", term, 1);
    execl(QUILLPLAY_BIN, QUILLPLAY_BIN, dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The pause bar played by quillplay on each terminal type: the lit button is
// the one that stands out. Without colours that is reverse video, and the
// other buttons are plain.
TEST_F(TerminalRestore, TheLitPauseButtonStandsOutOnEveryTerminalType) {
  const auto dir = test::MakeLessonDir({{"$yk.chp", "Some text\n#WPH\nmore\n#X\n"}});
  struct Case {
    const char* term;
    bool colour;
  } cases[] = {{"vt100", false}, {"xterm", true}, {"xterm-256color", true},
               {"screen", true}, {"tmux-256color", true}, {"linux", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    PtyTerminal pty;
    ASSERT_TRUE(pty.Ok());
    const pid_t pid = PlayOnPty(pty, dir, c.term, false);
    ASSERT_GE(pid, 0);
    ASSERT_TRUE(pty.WaitForOutput("QUIT", 5000));
    pty.WaitQuiet(100);
    EmulatedTerminal emu(25, 80);
    emu.Feed(pty.Output());
    std::string bar;
    for (int col = 0; col < 80; ++col) AppendUtf8(bar, emu.At(24, col).ch);
    const size_t lit = bar.find("CONTINUE"), other = bar.find("QUIT");
    ASSERT_NE(lit, std::string::npos) << bar;
    ASSERT_NE(other, std::string::npos) << bar;
    const auto litLook = emu.At(24, static_cast<int>(lit));
    const auto otherLook = emu.At(24, static_cast<int>(other));
    if (c.colour) {
      EXPECT_EQ(litLook.bg, 1);  // red
      EXPECT_EQ(otherLook.bg, 7);
    } else {
      EXPECT_TRUE(litLook.reverse);
      EXPECT_FALSE(litLook.bold);
      EXPECT_FALSE(otherLook.reverse);
      EXPECT_FALSE(otherLook.bold);
    }
    pty.Type("\x03");
    int status = 0;
    ASSERT_TRUE(test::WaitForChild(pid, status, 5000) && WIFEXITED(status)) << "the player did not end";
    EXPECT_EQ(WEXITSTATUS(status), 130);
  }
}

// quillplay with standard input from /dev/null still plays in its terminal,
// taking keys from it.
TEST_F(TerminalRestore, QuillplayReadsKeysFromTheTerminalWhenStandardInputIsNull) {
  const auto dir = test::MakeLessonDir({{"$yk.chp", "Some text\n#W\nmore\n#X\n"}});
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  const pid_t pid = PlayOnPty(pty, dir, nullptr, true);
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(pty.WaitForOutput("CONTINUE", 5000));
  pty.Type("\x03");
  int status = 0;
  ASSERT_TRUE(test::WaitForChild(pid, status, 5000) && WIFEXITED(status)) << "the player did not end";
  EXPECT_EQ(WEXITSTATUS(status), 130);
}

}  // namespace
}  // namespace quill
