// quillplay for real in a tmux pane: a short lesson played by keys and by
// the mouse, its screens read back, and the terminal as it was afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "lesson/lesson_support.h"
#include "support/chapter_writer.h"
#include "support/tmux_session.h"
#include "support/topic_writer.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PlayInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  // Plays `dir` in a pane through a shell that records the terminal's modes
  // before and after and the exit status, then stays for the pane to be read.
  void Play(const fs::path& dir) {
    work_ = MakeLessonDir({});
    const std::string w = ShellQuote(work_.string());
    const std::string script = "stty -a > " + w + "/before; " + ShellQuote(QUILLPLAY_BIN) + " " +
                               ShellQuote(dir.string()) + "; echo play-exit=$?; stty -a > " + w +
                               "/after; exec sleep 60";
    tmux_ = std::make_unique<TmuxSession>(80, 25);
    ASSERT_TRUE(tmux_->Start(script));
  }

  void ExpectEndedCleanly(int status) {
    ASSERT_TRUE(tmux_->WaitForText("play-exit=" + std::to_string(status), 8000)) << tmux_->Capture();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!fs::exists(work_ / "after") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(work_ / "before"), ReadFile(work_ / "after"));
    EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_sgr_flag}#{alternate_on}#{cursor_flag}"),
              "0001");
  }

  std::string Line(int row) {
    std::stringstream s(tmux_->Capture());
    std::string line;
    for (int i = 0; i < row && std::getline(s, line); ++i) {
    }
    return line;
  }

  fs::path work_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(PlayInTmux, KeysAndTheMouseThroughALesson) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#TIn a terminal", "#C5,R6", "Page ~Ione~N of two.",
                                                     "#W", "%", "#EW", "#C5,R6", "And page two.", "#W",
                                                     "#X"})}});
  Play(dir);
  ASSERT_TRUE(tmux_->WaitForText("Page one of two.")) << tmux_->Capture();
  EXPECT_NE(Line(2).find("In a terminal"), std::string::npos) << tmux_->Capture();
  EXPECT_NE(Line(25).find(" CONTINUE "), std::string::npos) << tmux_->Capture();
  EXPECT_NE(Line(25).find(" CONTINUE                   QUIT"), std::string::npos) << tmux_->Capture();

  // Right lights QUIT, Left CONTINUE again; Enter goes on. The bar empties
  // the type-ahead before each key it waits for, so the keys go one by one.
  for (const char* k : {"Right", "Left", "Enter"}) {
    tmux_->SendKeys({k});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  ASSERT_TRUE(tmux_->WaitForText("And page two.")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("Page one of two."), std::string::npos);

  // A left click (SGR report) chooses the lit CONTINUE; the lesson ends.
  tmux_->SendText("\x1b[<0;25;25M\x1b[<0;25;25m");
  ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 3000)) << tmux_->Capture();
  EXPECT_NE(tmux_->Capture().find("quillmark --help"), std::string::npos);

  // A key during the first three seconds ends the closing screen right after.
  const auto t0 = std::chrono::steady_clock::now();
  tmux_->SendKeys({"Space"});
  ExpectEndedCleanly(0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST_F(PlayInTmux, HelpListAndHyperwordTopicByKeysAndTheMouse) {
  auto dir = MakeLessonDir(
      {{"$yk.chp", TextChapter({"#C5,R6", "A |term| on the page.", "#WH", "#X"})},
       {"$yk.hlp", TopicFileForTest("HLP", {{"First topic", 1, 30, {"About the first topic"}},
                                            {"Second topic", 1, 30, {"About the second topic"}}})},
       {"$yk.hyp", TopicFileForTest("HYP", {{"term", 2, 30, {"A term is a word", "explained here."}}})}});
  Play(dir);
  ASSERT_TRUE(tmux_->WaitForText("A term on the page.")) << tmux_->Capture();
  // Waits (a bounded time) until `text` has left the pane.
  auto gone = [this](const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (tmux_->Capture().find(text) != std::string::npos && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return tmux_->Capture().find(text) == std::string::npos;
  };
  auto keys = [this](std::initializer_list<const char*> names) {
    for (const char* k : names) {
      tmux_->SendKeys({k});
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  };
  // HELP (10), CONTINUE (35), QUIT (60), then the word. Left lights HELP;
  // Enter shows the list in its box.
  keys({"Left", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Second topic")) << tmux_->Capture();
  EXPECT_NE(tmux_->Capture().find("\xE2\x94\x8C"), std::string::npos) << tmux_->Capture();  // ┌
  // A left click chooses the lit first topic; a right click closes it.
  tmux_->SendText("\x1b[<0;40;8M\x1b[<0;40;8m");
  ASSERT_TRUE(tmux_->WaitForText("About the first topic")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("Second topic"), std::string::npos) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  tmux_->SendText("\x1b[<2;40;8M\x1b[<2;40;8m");
  ASSERT_TRUE(gone("About the first")) << tmux_->Capture();
  EXPECT_NE(Line(6).find("A term on the page."), std::string::npos) << tmux_->Capture();

  // Left from HELP wraps to the word; Enter opens its topic, Enter closes it.
  keys({"Left", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("explained here.")) << tmux_->Capture();
  EXPECT_NE(tmux_->Capture().find("\xE2\x95\x94"), std::string::npos) << tmux_->Capture();  // ╔
  keys({"Enter"});
  ASSERT_TRUE(gone("explained here.")) << tmux_->Capture();

  // Right twice: HELP, then CONTINUE; Enter ends the chapter.
  keys({"Right", "Right", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 3000)) << tmux_->Capture();
  tmux_->SendKeys({"Space"});
  ExpectEndedCleanly(0);
}

TEST_F(PlayInTmux, TheToursMenuByKeysAndByTheMouse) {
  Play(fs::path(QUILL_SOURCE_DIR) / "examples" / "tour");
  ASSERT_TRUE(tmux_->WaitForText("Welcome to the Quillmark tour")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("The chapter menu")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("►Text, colour and titles")) << tmux_->Capture();
  EXPECT_NE(Line(2).find("The Quillmark tour"), std::string::npos) << tmux_->Capture();

  // Keys: Down one row, Right the next item.
  tmux_->SendKeys({"Down"});
  ASSERT_TRUE(tmux_->WaitForText("►Sounds and the host")) << tmux_->Capture();
  tmux_->SendKeys({"Right"});
  ASSERT_TRUE(tmux_->WaitForText("►Boxes and pop-ups")) << tmux_->Capture();

  // The mouse: the first report sets the position; moving down a cell goes
  // one row down, moving left one item left; a left click runs the chapter.
  tmux_->SendText("\x1b[<35;40;12M");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tmux_->SendText("\x1b[<35;40;13M");
  ASSERT_TRUE(tmux_->WaitForText("►Pictures and big letters")) << tmux_->Capture();
  tmux_->SendText("\x1b[<35;39;13M");
  ASSERT_TRUE(tmux_->WaitForText("►Erasing and screens")) << tmux_->Capture();
  tmux_->SendText("\x1b[<35;39;14M");
  ASSERT_TRUE(tmux_->WaitForText("►Questions and answers")) << tmux_->Capture();
  tmux_->SendText("\x1b[<35;40;14M");
  ASSERT_TRUE(tmux_->WaitForText("►The end of the tour")) << tmux_->Capture();
  tmux_->SendText("\x1b[<0;40;14M\x1b[<0;40;14m");
  ASSERT_TRUE(tmux_->WaitForText("That is the tour")) << tmux_->Capture();

  // The chapter ends; the menu comes back on it. Esc lights QUIT, Enter
  // ends the lesson.
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("►The end of the tour")) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForText("►QUIT")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 3000)) << tmux_->Capture();
  tmux_->SendKeys({"Space"});
  ExpectEndedCleanly(0);
}

TEST_F(PlayInTmux, RuntimeErrorIsReportedOnTheGivenBackTerminal) {
  auto dir = MakeLessonDir({{"$yk.bin", CompileForTest({"#C1,R5", "cut short"})}});
  Play(dir);
  ExpectEndedCleanly(100);
  EXPECT_NE(tmux_->Capture().find("Runtime error 100"), std::string::npos) << tmux_->Capture();
}

TEST_F(PlayInTmux, CtrlCInTheMiddleOfALessonGivesTheTerminalBack) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R6", "Waiting for a key.", "#W", "#X"})}});
  Play(dir);
  ASSERT_TRUE(tmux_->WaitForText("Waiting for a key.")) << tmux_->Capture();
  tmux_->SendKeys({"C-c"});
  ExpectEndedCleanly(130);
}

}  // namespace
}  // namespace quill::test
