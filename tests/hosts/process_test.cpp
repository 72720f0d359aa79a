#include "hosts/common/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace quill {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status;
  std::string output;
};

Ran RunLine(const std::string& line, const std::string& dir = "") {
  Ran r{0, ""};
  r.status = RunHostCommand(line, dir, [&r](std::string_view chunk) { r.output.append(chunk); });
  return r;
}

// True when process `pid` is gone (or a zombie waiting for whoever adopted
// it) within three seconds.
bool EndsSoon(pid_t pid) {
  auto gone = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string p, name, state;
    return !(stat >> p >> name >> state) || state == "Z";
  };
  for (int i = 0; i < 300 && !gone(); ++i) usleep(10000);
  return gone();
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("COMSPEC");
    dir_ = fs::temp_directory_path() / ("quill-process-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    fs::remove_all(dir_);
  }
  // A small interpreter that prints its argument count and each argument.
  std::string WriteArgsScript() {
    fs::path p = dir_ / "comspec.sh";
    std::ofstream(p) << "#!/bin/sh\nprintf '%s\\n' \"$#\"\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n";
    chmod(p.c_str(), 0755);
    return p.string();
  }
  fs::path dir_;
};

TEST_F(ProcessTest, ShellRunsTheLineWithMergedOutputAndStatus) {
  struct Case {
    std::string line;
    int status;
    std::string output;
  } cases[] = {
      {"echo out; echo err 1>&2", 0, "out\nerr\n"},
      {"exit 3", 3, ""},
      {"printf 'a|b' | tr '|' '-'", 0, "a-b"},
      // Standard input is /dev/null: cat ends at once instead of waiting.
      {"cat; echo after", 0, "after\n"},
      {"kill -TERM $$", 128 + 15, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Ran r = RunLine(c.line);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.output, c.output);
  }
}

TEST_F(ProcessTest, RunsInTheWorkDirectory) {
  Ran r = RunLine("pwd", dir_.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(fs::canonical(r.output.substr(0, r.output.size() - 1)), fs::canonical(dir_));
}

TEST_F(ProcessTest, ComspecGetsSlashCAndTheLineAsTwoArguments) {
  setenv("COMSPEC", WriteArgsScript().c_str(), 1);
  struct Case {
    std::string line;
    std::string output;
  } cases[] = {
      {"DIR /W", "2\n[/c]\n[DIR /W]\n"},
      {"CHKDSK ", "2\n[/c]\n[CHKDSK ]\n"},
      // The line is one argument: nothing in it is seen by a second shell.
      {"echo a; echo $HOME > x", "2\n[/c]\n[echo a; echo $HOME > x]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Ran r = RunLine(c.line, dir_.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, c.output);
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

// Every signal starts at its default and none is blocked, the C library's
// own two (32 and 33) and those the player ignores included.
TEST_F(ProcessTest, CommandStartsWithEverySignalAtItsDefault) {
  struct sigaction ign {}, oldUsr1 {}, oldPipe {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGUSR1, &ign, &oldUsr1);
  sigaction(SIGPIPE, &ign, &oldPipe);
  sigset_t block, oldMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &block, &oldMask);
  Ran r = RunLine("exec grep -E '^Sig(Blk|Ign)' /proc/self/status");
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGUSR1, &oldUsr1, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST_F(ProcessTest, FailuresReturnWithoutThrowing) {
  Ran missing = RunLine("no_such_command_quill_xyz");
  EXPECT_EQ(missing.status, 127);
  EXPECT_NE(missing.output.find("not found"), std::string::npos) << missing.output;

  EXPECT_EQ(RunLine("echo x", (dir_ / "no-such-dir").string()).status, -1);

  setenv("COMSPEC", (dir_ / "no-such-interpreter").c_str(), 1);
  Ran noInterpreter = RunLine("DIR");
  EXPECT_EQ(noInterpreter.status, -1);
  EXPECT_EQ(noInterpreter.output, "");

  // An empty COMSPEC counts as none.
  setenv("COMSPEC", "", 1);
  EXPECT_EQ(RunLine("echo sh").output, "sh\n");
}

TEST_F(ProcessTest, ReceiverThatThrowsDoesNotStopTheCommand) {
  int calls = 0;
  int status = RunHostCommand("echo one; echo done > marker", dir_.string(),
                              [&calls](std::string_view) {
                                ++calls;
                                throw std::runtime_error("receiver failed");
                              });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(fs::exists(dir_ / "marker"));
}

TEST_F(ProcessTest, LargeOutputArrivesWholeAndInOrder) {
  Ran r = RunLine("i=0; while [ $i -lt 3000 ]; do echo line$i; i=$((i+1)); done");
  ASSERT_EQ(r.status, 0);
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "line" + std::to_string(i) + "\n";
  EXPECT_EQ(r.output, expected);
}

TEST_F(ProcessTest, ReturnsWhenTheCommandEndsEvenIfItLeftAProcessHoldingTheOutput) {
  auto t0 = std::chrono::steady_clock::now();
  Ran r = RunLine("sleep 3 & echo started");
  auto elapsed = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "started\n");
  EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
}

TEST_F(ProcessTest, CommandHasNoControllingTerminal) {
  Ran r = RunLine("if (: </dev/tty) 2>/dev/null; then echo has-tty; else echo no-tty; fi");
  EXPECT_EQ(r.output, "no-tty\n");
}

TEST_F(ProcessTest, StopEndsARunningCommand) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  CommandStop stop;
  stop.wakeFds = {-1, fds[0]};
  stop.shouldStop = [] { return true; };
  auto t0 = std::chrono::steady_clock::now();
  CommandResult r = RunHostCommand("sleep 5", "", nullptr, stop);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
  EXPECT_EQ(r.status, 128 + 15);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.timedOut);
  close(fds[0]);
  close(fds[1]);
}

// Ending a command ends its whole process group, and what ignores SIGTERM is
// killed after the grace time.
TEST_F(ProcessTest, TimeLimitEndsTheWholeGroupEvenWhatIgnoresSigterm) {
  const fs::path pidFile = dir_ / "child.pid";
  CommandStop stop;
  stop.timeoutMs = 300;
  auto t0 = std::chrono::steady_clock::now();
  CommandResult r = RunHostCommand("trap '' TERM; sleep 30 & echo $! > child.pid; wait", dir_.string(),
                                   nullptr, stop);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.status, 128 + 9);
  EXPECT_GE(took, std::chrono::milliseconds(300 + kCommandGraceMs));
  EXPECT_LT(took, std::chrono::seconds(10));
  std::ifstream in(pidFile);
  pid_t child = 0;
  ASSERT_TRUE(in >> child);
  // The background sleep was in the group: it is gone too.
  EXPECT_TRUE(EndsSoon(child)) << "pid " << child;
}

// A program without handlers of its own (the headless player) that gets
// SIGINT while a command runs ends the command's group first, then dies of
// the signal as it would have.
TEST_F(ProcessTest, AnEndingSignalEndsTheCommandThenTheProgram) {
  const fs::path pidFile = dir_ / "child.pid";
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    CommandStop stop;
    stop.endOnSignals = true;
    RunHostCommand("sleep 30 & echo $! > child.pid; wait", dir_.string(), nullptr, stop);
    _exit(0);  // not reached: the signal ends the program
  }
  std::string text;
  for (int i = 0; i < 500 && text.empty(); ++i) {
    usleep(10000);
    std::ifstream in(pidFile);
    std::getline(in, text);
  }
  ASSERT_FALSE(text.empty()) << "the command did not start";
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  const pid_t child = static_cast<pid_t>(std::stol(text));
  EXPECT_TRUE(EndsSoon(child)) << "pid " << child;
}

}  // namespace
}  // namespace quill
