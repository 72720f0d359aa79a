// Start-up and the closing screen on a fake console: the order of the steps,
// the exact waits, and what they leave behind.
#include <gtest/gtest.h>

#include <vector>

#include "lesson/lesson.h"
#include "lesson/lesson_support.h"
#include "state/state.h"
#include "support/fake_console.h"
#include "toolkit/toolkit.h"

namespace quill::test {
namespace {

class StartUp : public ::testing::Test {
 protected:
  FakeConsole console;
  Toolkit tk{console};
};

TEST_F(StartUp, ClosingScreenWaitsThreeSecondsThenSixtyInSteps) {
  LessonState s(tk, ".");
  tk.InitScreen();
  s.TextColour = 3;
  s.BackColour = 5;
  ShowClosingScreen(s);

  std::vector<int64_t> expected{3000};
  expected.insert(expected.end(), 599, 100);
  EXPECT_EQ(console.delays, expected);
  // The lesson's colours are untouched; the screen is left cleared in white
  // on blue.
  EXPECT_EQ(s.TextColour, 3);
  EXPECT_EQ(s.BackColour, 5);
  EXPECT_EQ(tk.MessageAttr(), 0x1F);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      ASSERT_EQ(tk.Screen().At(col, row).ch, ' ') << col << "," << row;
      ASSERT_EQ(tk.Screen().At(col, row).attr, 0x1F) << col << "," << row;
    }
}

TEST_F(StartUp, LessonDefaultsAndTheEnd) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"~K", "#X"})}});
  LessonState s(tk, dir);
  s.SlowTyping = true;
  s.FileName = "left over";
  s.HelpName = "HELP";
  EXPECT_EQ(PlayLesson(s), 0);
  EXPECT_EQ(s.HelpName, "$yk");
  EXPECT_EQ(s.HyperName, "$yk");
  EXPECT_EQ(s.ScreensName, "SCREENS");
  EXPECT_EQ(s.NormalColours.fg, 14);
  EXPECT_EQ(s.NormalColours.bg, 1);
  EXPECT_EQ(s.HighlightColours.fg, 15);
  EXPECT_EQ(s.HighlightColours.bg, 1);
  // The lesson ran from its light grey on black start.
  EXPECT_EQ(s.TextColour, 7);
  EXPECT_EQ(s.BackColour, 0);
  EXPECT_FALSE(s.SlowTyping);
  EXPECT_TRUE(s.ClickTyping);
  // The cursor is shown again at the end, on the shown screen too.
  EXPECT_TRUE(tk.Screen().Cursor().visible);
  EXPECT_TRUE(console.shown.Cursor().visible);
  EXPECT_EQ(console.delays.front(), 3000);
}

TEST_F(StartUp, RuntimeErrorLeavesThePlayerAtOnce) {
  auto dir = MakeLessonDir({{"$yk.bin", std::string("\x03" "CHP\x02", 5)}});
  LessonState s(tk, dir);
  try {
    PlayLesson(s);
    FAIL() << "a header cut short must stop the player";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 100);
  }
  // Nothing of the closing screen was shown or waited for.
  EXPECT_TRUE(console.delays.empty());
}

}  // namespace
}  // namespace quill::test
