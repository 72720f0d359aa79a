// quillplay for real in a tmux pane: a matching quiz and a multiple-choice
// test answered by keys and by the mouse. The answers' order is read off the
// pane; the pickers empty the type-ahead before each key they wait for, so
// every key or mouse report is sent once the player has settled.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "quiz_support.h"
#include "support/headless_run.h"
#include "support/tmux_session.h"

namespace quill::test {
namespace {

std::string Line(const std::string& capture, int row) {
  std::stringstream s(capture);
  std::string line;
  for (int i = 0; i < row && std::getline(s, line); ++i) {
  }
  return line;
}

class QuizInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  // A key or a mouse report, then time for the player to act on it.
  void Key(const std::string& k, int settleMs = 300) {
    tmux_->SendKeys({k});
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  }
  void Mouse(const std::string& report, int settleMs = 300) {
    tmux_->SendText(report);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  }
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(QuizInTmux, AQuizAndATestByKeysAndByTheMouse) {
  TestData test = SampleTest(3, {SampleQuestion(1, 2, true)});
  const auto dir = MakeLessonDir({
      {"$yk.chp", "#QT,Q,ANIMALS\r\n#QT,T,PLANETS\r\n#C5,R24\r\nafter the test\r\n#W\r\n#X\r\n"},
      {"ANIMALS.QIZ", AsString(QuizFileBytes(SampleQuiz(2, 3)))},
      {"PLANETS.TST", AsString(TestFileBytes(test))},
  });
  tmux_ = std::make_unique<TmuxSession>(80, 25);
  ASSERT_TRUE(tmux_->Start(ShellQuote(QUILLPLAY_BIN) + " " + ShellQuote(dir.string()) +
                           "; echo play-exit=$?; exec sleep 60"));
  ASSERT_TRUE(tmux_->WaitForText("Use SPACEBAR", 8000)) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Answers at column 49 on rows 10 and 12: where is A1?
  const std::string quiz = tmux_->Capture();
  const bool a1First = Line(quiz, 10).substr(48, 2) == "A1";
  ASSERT_TRUE(a1First || Line(quiz, 12).substr(48, 2) == "A1") << quiz;

  // Question A by the keys, its answer by the keys.
  Key("Enter");
  if (!a1First) Key("Space");
  Key("Enter", 1800);  // the alert tone and the second's flash of a right answer
  // Question B by the mouse: one report for the position, one moving down,
  // a click; then its answer, below if A1 was first.
  Mouse("\x1b[<35;10;5M", 100);
  Mouse("\x1b[<35;10;6M");
  Mouse("\x1b[<0;10;6M\x1b[<0;10;6m");
  if (a1First) Mouse("\x1b[<35;10;7M");
  Mouse("\x1b[<0;10;7M\x1b[<0;10;7m");
  ASSERT_TRUE(tmux_->WaitForText("TEST  RESULTS", 5000)) << tmux_->Capture();
  // Both right: grade 10 and its comments.
  EXPECT_NE(tmux_->Capture().find("comment 11"), std::string::npos) << tmux_->Capture();
  Key("Space");

  // The test: two choices on rows 16 and 18, HINT on row 23.
  ASSERT_TRUE(tmux_->WaitForText("HINT", 5000)) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string question = tmux_->Capture();
  const bool rightFirst = Line(question, 16).substr(6, 2) == "C1";
  ASSERT_TRUE(rightFirst || Line(question, 18).substr(6, 2) == "C1") << question;
  // The mouse up from the first entry wraps to HINT; a click opens it, a
  // right click closes it.
  Mouse("\x1b[<35;10;5M");
  Mouse("\x1b[<0;10;5M\x1b[<0;10;5m");
  ASSERT_TRUE(tmux_->WaitForText("hint line one", 3000)) << tmux_->Capture();
  Mouse("\x1b[<2;10;5M\x1b[<2;10;5m");
  EXPECT_EQ(tmux_->Capture().find("hint line one"), std::string::npos) << tmux_->Capture();
  // From HINT, Space wraps to the first choice.
  Key("Space");
  if (!rightFirst) Key("Space");
  Key("Enter");
  ASSERT_TRUE(tmux_->WaitForText("TEST  RESULTS", 5000)) << tmux_->Capture();
  EXPECT_NE(tmux_->Capture().find("comment 11"), std::string::npos) << tmux_->Capture();
  Key("Space");
  ASSERT_TRUE(tmux_->WaitForText("after the test", 5000)) << tmux_->Capture();
  Key("Enter");
  ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 5000)) << tmux_->Capture();
  Key("Space", 0);
  EXPECT_TRUE(tmux_->WaitForText("play-exit=0", 8000)) << tmux_->Capture();
}

}  // namespace
}  // namespace quill::test
