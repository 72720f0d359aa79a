// Timed waits in the terminal host on a pseudo-terminal, with keys and mouse
// presses typed at chosen moments: a wait ends at the same 100 ms step as on
// the virtual clock, and the host's thread sleeps through the steps no input
// ends instead of waking at each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "hosts/terminal/terminal_host.h"
#include "present/timing.h"
#include "support/pty_terminal.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// How late past its step a wait may end on a loaded machine: the faults this
// catches (a step early, a step late, a wait that runs to its end) are 100 ms.
constexpr double kLateSlackMs = 30.0;

// Voluntary context switches of the calling thread so far: each is a sleep
// it woke from.
long Wakeups() {
  std::ifstream status("/proc/thread-self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

class TimedWaitInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    ASSERT_TRUE(pty_.Ok());
    TerminalOptions o;
    o.inFd = pty_.Slave();
    o.outFd = pty_.Slave();
    console_ = std::make_unique<TerminalConsole>(o);
    tk_ = std::make_unique<Toolkit>(*console_);
    s_ = std::make_unique<LessonState>(*tk_, "/tmp");
    tk_->InitScreen();
    tk_->InitMouse();
    tk_->Flush();
    pty_.WaitQuiet();
  }
  void TearDown() override {
    if (console_) console_->Restore();
  }

  // Runs TimedWait(ms) with `bytes` typed `typeAtMs` after it starts (none
  // when negative); returns how long it took.
  double Wait(int32_t ms, int typeAtMs = -1, const std::string& bytes = "x") {
    // Past the slack of the last deadline, so that this wait's steps count
    // from now rather than carry on from the last wait's.
    std::this_thread::sleep_for(Ms(80));
    const auto start = Clock::now();
    std::thread typist;
    if (typeAtMs >= 0)
      typist = std::thread([&] {
        std::this_thread::sleep_until(start + Ms(typeAtMs));
        pty_.Type(bytes);
      });
    TimedWait(*s_, ms);
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (typist.joinable()) typist.join();
    return took;
  }

  test::PtyTerminal pty_;
  std::unique_ptr<TerminalConsole> console_;
  std::unique_ptr<Toolkit> tk_;
  std::unique_ptr<LessonState> s_;
};

TEST_F(TimedWaitInTerminal, EndsAtTheStepTheInputCameIn) {
  struct Case {
    int32_t ms;
    int typeAtMs;  // -1: nothing typed
    std::string bytes;
    double endsAtMs;
  };
  const Case cases[] = {
      {1000, -1, "", 900},            // no key: ms / 100 - 1 steps
      {1000, 430, "x", 500},          // a key ends it at the end of its step
      {1000, 30, "x", 100},           // in the first step
      {1000, 850, "x", 900},          // in the last step: the wait's own end
      {2000, 1250, "\x1b[<2;10;10M\x1b[<2;10;10m", 1300},  // a right press
      {1000, 250, "\x1b[<0;10;10M\x1b[<0;10;10m", 900},     // a left click does not end it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("wait " + std::to_string(c.ms) + ", input at " + std::to_string(c.typeAtMs));
    const double took = Wait(c.ms, c.typeAtMs, c.bytes);
    EXPECT_GE(took, c.endsAtMs - 1.0);
    EXPECT_LE(took, c.endsAtMs + kLateSlackMs);
    EXPECT_FALSE(tk_->KeyPressed());  // the key that ended it was taken
    tk_->ClearTypeAhead();
  }
}

TEST_F(TimedWaitInTerminal, SleepsThroughTheStepsNoInputEnds) {
  // Nine steps, one sleep: a wake-up at each step would be nine or more.
  const long before = Wakeups();
  EXPECT_NEAR(Wait(1000), 900, kLateSlackMs);
  EXPECT_LE(Wakeups() - before, 3);

  // A key wakes it once more, to end the wait at its step.
  const long again = Wakeups();
  EXPECT_NEAR(Wait(3000, 1420), 1500, kLateSlackMs);
  EXPECT_LE(Wakeups() - again, 4);
}

}  // namespace
}  // namespace quill
