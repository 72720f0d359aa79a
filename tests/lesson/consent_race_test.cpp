// The consent box of a host command in a real terminal: a key typed in the
// same burst as the Enter that ends the page does not answer it; a key
// typed once the box has been on the screen a moment does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "lesson/lesson_support.h"
#include "support/chapter_writer.h"
#include "support/tmux_session.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

// Waits up to `ms` for `path` to exist.
bool WaitForFile(const fs::path& path, int ms) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
       std::chrono::steady_clock::now() < end;) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(path);
}

TEST(ConsentInTmux, TypeAheadDoesNotAnswerTheBox) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempLesson lesson;
  lesson.Write("$yk.chp", TextChapter({"The first page", "#W", "#Utouch,ran", "After the command", "#W"}));
  TmuxSession tmux(80, 25);
  ASSERT_TRUE(tmux.Start(ShellQuote(QUILLPLAY_BIN) + " --mute " + ShellQuote(lesson.Dir().string()) +
                         "; echo play-exit=$?; exec sleep 60"));
  ASSERT_TRUE(tmux.WaitForText("The first page", 8000)) << tmux.Capture();
  // Enter ends the page; "y" comes in the same write, before the box.
  tmux.SendKeys({"Enter", "y"});
  ASSERT_TRUE(tmux.WaitForText("Run a command?", 5000)) << tmux.Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(fs::exists(lesson.Dir() / "ran"));
  EXPECT_NE(tmux.Capture().find("Run a command?"), std::string::npos);
  // Typed once the box has been seen, "y" runs it.
  tmux.SendKeys({"y"});
  EXPECT_TRUE(WaitForFile(lesson.Dir() / "ran", 5000)) << tmux.Capture();
  EXPECT_TRUE(tmux.WaitForText("After the command", 5000)) << tmux.Capture();
  tmux.SendKeys({"C-c"});
  EXPECT_TRUE(tmux.WaitForText("play-exit=130", 5000));
}

}  // namespace
}  // namespace quill::test
