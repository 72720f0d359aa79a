// A lesson that never waits can still be stopped: a chapter that jumps back
// to itself, and a chapter whose one line is many gigabytes long. In a
// terminal Ctrl-C and the ending signals end it within 100 ms; headless, a
// run whose clock stands still for a million lines ends with status 124.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "lesson/lesson_support.h"
#include "files/line_codec.h"
#include "support/chapter_writer.h"
#include "support/measured_run.h"
#include "support/run_program.h"
#include "support/tmux_session.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Chapters that loop for ever without a wait, each with the text "Looping"
// on its screen.
struct Loop {
  const char* name;
  std::string file;  // "$yk.chp" or "$yk.bin"
  std::string bytes;
};

std::vector<Loop> Loops() {
  // A compiled question whose offset is the body's start, and one that
  // points into the middle of the "Looping" line.
  const std::string body = EncodeLine("#EF") + EncodeLine("Looping") + EncodeLine("#QM,L,0");
  RawHeader atStart;
  atStart.q = 0;
  atStart.qOffsets = {kChapterBodyOffset};
  atStart.cOffsets = {0};
  atStart.answers = {{}};
  RawHeader midLine = atStart;
  midLine.qOffsets = {kChapterBodyOffset + static_cast<int32_t>(EncodeLine("#EF").size()) + 3};
  return {
      {"TextJumpBack", "$yk.chp", TextChapter({"#EF", "Looping", "@Q0", "#QM,L,0"})},
      {"CompiledBodyStart", "$yk.bin", BuildCompiled(atStart, body)},
      {"CompiledMidLine", "$yk.bin", BuildCompiled(midLine, body)},
  };
}

TEST(StopALoopingLesson, HeadlessEndsAfterAMillionLinesWithoutTheClockMoving) {
  for (const Loop& loop : Loops()) {
    SCOPED_TRACE(loop.name);
    TempLesson lesson;
    lesson.Write(loop.file, loop.bytes);
    const auto start = Clock::now();
    const ProgramRun run = RunProgram({QUILLPLAY_BIN, "--headless", lesson.Dir().string()}, 60000);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 124) << run.err;
    // One line, naming the chapter.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(loop.file + ": stopped after 1000000 lines"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\"no-progress\""), std::string::npos);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  }
}

// Timed waits and keys move a run on: a long lesson that waits is not cut.
TEST(StopALoopingLesson, HeadlessLoopThatWaitsRunsToMaxTime) {
  TempLesson lesson;
  lesson.Write("$yk.chp", TextChapter({"@Q0", "Waiting", "#D1", "#QM,L,0"}));
  const ProgramRun run =
      RunProgram({QUILLPLAY_BIN, "--headless", "--max-time", "200000", lesson.Dir().string()}, 60000);
  EXPECT_EQ(run.status, 124);
  EXPECT_NE(run.out.find("\"max-time\""), std::string::npos);
  EXPECT_EQ(run.out.find("\"no-progress\""), std::string::npos);
  EXPECT_EQ(run.err, "");
}

// True once `pid` has ended (gone or a zombie waiting for its shell).
bool Ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Waits up to 8 s for `path` to exist.
bool WaitForFile(const fs::path& path) {
  for (auto end = Clock::now() + std::chrono::seconds(8); Clock::now() < end;) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The terminal shows the screen only at waits: each lesson here runs a host
// command that leaves a file just before it starts to loop, so the test
// knows the player is in the loop.
class StopInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  // Plays `dir` in a pane; the player's pid is written to work/pid.
  void Play(const fs::path& dir, const std::string& options = "") {
    const std::string w = ShellQuote(work_.Dir().string());
    tmux_ = std::make_unique<TmuxSession>(80, 25);
    ASSERT_TRUE(tmux_->Start("sh -c 'echo $$ > \"$0\"/pid; exec \"$@\"' " + w + " " + ShellQuote(QUILLPLAY_BIN) +
                             " --mute --allow-commands " + options + ShellQuote(dir.string()) +
                             "; echo play-exit=$?; exec sleep 60"));
  }
  int Pid() {
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
      const std::string text = ReadFileText(work_.Dir() / "pid");
      if (!text.empty() && text.back() == '\n') return std::stoi(text);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }
  // Time from `act` until the player has ended.
  std::chrono::milliseconds TimeToEnd(int pid, const std::function<void()>& act) {
    const auto start = Clock::now();
    act();
    while (!Ended(pid) && Clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }

  TempLesson work_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(StopInTmux, CtrlCAndTheEndingSignalsStopAJumpBackLoop) {
  struct Way {
    const char* name;
    int status;
    std::function<void(TmuxSession&, int)> act;
  };
  const Way ways[] = {
      {"Ctrl-C", 130, [](TmuxSession& t, int) { t.SendKeys({"C-c"}); }},
      {"SIGTERM", 143, [](TmuxSession&, int pid) { kill(pid, SIGTERM); }},
      {"SIGHUP", 129, [](TmuxSession&, int pid) { kill(pid, SIGHUP); }},
  };
  // A text chapter that jumps back to its label, and a compiled one whose
  // question offset points into the middle of a line before the jump.
  const std::string touch = EncodeLine("#Utouch,looping");
  const std::string body = touch + EncodeLine("#EF") + EncodeLine("Looping") + EncodeLine("#QM,L,0");
  RawHeader midLine;
  midLine.q = 0;
  midLine.qOffsets = {kChapterBodyOffset + static_cast<int32_t>(touch.size() + EncodeLine("#EF").size()) + 3};
  midLine.cOffsets = {0};
  midLine.answers = {{}};
  const Loop loops[] = {
      {"TextJumpBack", "$yk.chp", TextChapter({"#Utouch,looping", "@Q0", "#EF", "Looping", "#QM,L,0"})},
      {"CompiledMidLine", "$yk.bin", BuildCompiled(midLine, body)},
  };
  for (const Loop& loop : loops) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(loop.name) + " by " + way.name);
      TempLesson lesson;
      lesson.Write(loop.file, loop.bytes);
      fs::remove(work_.Dir() / "pid");
      Play(lesson.Dir());
      const int pid = Pid();
      ASSERT_GT(pid, 0);
      ASSERT_TRUE(WaitForFile(lesson.Dir() / "looping")) << tmux_->Capture();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const auto took = TimeToEnd(pid, [&] { way.act(*tmux_, pid); });
      EXPECT_LT(took.count(), 100);
      EXPECT_TRUE(tmux_->WaitForText("play-exit=" + std::to_string(way.status), 5000)) << tmux_->Capture();
    }
  }
}

// A recording sits between the lesson and the terminal; the loop still
// stops at once, and what was recorded is kept.
TEST_F(StopInTmux, CtrlCStopsALoopWhileRecording) {
  TempLesson lesson;
  lesson.Write("$yk.chp", TextChapter({"Page", "#W", "#Utouch,looping", "@Q0", "#EF", "Looping", "#QM,L,0"}));
  fs::remove(work_.Dir() / "pid");
  const fs::path recording = work_.Dir() / "session.keys";
  Play(lesson.Dir(), "--record " + ShellQuote(recording.string()) + " ");
  const int pid = Pid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(tmux_->WaitForText("CONTINUE", 5000)) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(WaitForFile(lesson.Dir() / "looping")) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto took = TimeToEnd(pid, [&] { tmux_->SendKeys({"C-c"}); });
  EXPECT_LT(took.count(), 100);
  EXPECT_TRUE(tmux_->WaitForText("play-exit=130", 5000)) << tmux_->Capture();
  EXPECT_NE(ReadFileText(recording).find("Enter"), std::string::npos) << ReadFileText(recording);
}

// A chapter whose last line is a sparse 100 GB of zero bytes, in either
// form: the player is still reading it when Ctrl-C comes.
TEST_F(StopInTmux, CtrlCStopsTheReadOfAHugeLine) {
  const std::pair<std::string, std::string> forms[] = {
      {"$yk.chp", "Reading\r\n#Utouch,reading\r\n"},
      {"$yk.bin", BuildCompiled(RawHeader{}, EncodeLine("Reading") + EncodeLine("#Utouch,reading"))},
  };
  for (const auto& [name, head] : forms) {
    SCOPED_TRACE(name);
    TempLesson lesson;
    WriteSparseFile(lesson.Dir() / name, head, uint64_t{100} << 30);
    fs::remove(work_.Dir() / "pid");
    Play(lesson.Dir());
    const int pid = Pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForFile(lesson.Dir() / "reading")) << tmux_->Capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the line
    const auto took = TimeToEnd(pid, [&] { tmux_->SendKeys({"C-c"}); });
    EXPECT_LT(took.count(), 100);
    EXPECT_TRUE(tmux_->WaitForText("play-exit=130", 5000)) << tmux_->Capture();
  }
}

}  // namespace
}  // namespace quill::test
