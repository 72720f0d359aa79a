// Pop-up windows: what they draw, what they save and what closing restores.
#include <gtest/gtest.h>

#include <climits>

#include "toolkit/screen_text.h"

namespace quill::test {
namespace {

// Each test gets its own recording console and toolkit. The console is declared first because
// members are built in declaration order and the toolkit is constructed on it.
class WindowsTest : public ::testing::Test {
 protected:
  RecordingConsole con;
  Toolkit tk{con};
  void SetUp() override {
    tk.InitScreen();
    tk.InitWindows();
  }
  const TextScreen& S() { return tk.Screen(); }
};

// A full block in foreground 8 on background 0, so a shadow replaces the character beneath as well
// as its colours.
const Cell kShadow{219, 0x08};

TEST_F(WindowsTest, OpenDrawsAFilledBoxAndCloseRestoresScreenAndCursor) {
  // The pattern gives every position a known cell, which PatternCell names again, so a cell drawn
  // over by mistake or not restored can be told from a blank.
  FillPattern(tk);
  tk.MoveCursor(5, 4);
  tk.HideCursor();
  const auto before = S().Cells();
  tk.OpenWindow(20, 10, 40, 14, 15, 3, 2);
  EXPECT_EQ(tk.OpenWindowCount(), 1);
  // Foreground 15 on background 3 packs to 3 * 16 + 15 = 0x3F. Codes 201 and 188 are the
  // double-line corners of style 2.
  EXPECT_EQ(S().At(20, 10), (Cell{201, 0x3F}));
  EXPECT_EQ(S().At(40, 14), (Cell{188, 0x3F}));
  EXPECT_EQ(S().At(30, 12), (Cell{' ', 0x3F}));
  EXPECT_EQ(S().At(19, 12), PatternCell(19, 12)) << "no shadow below style 5";
  EXPECT_EQ(S().At(30, 15), PatternCell(30, 15));

  // Moving and showing the cursor and writing inside the window give the close something to undo:
  // position, visibility and cells must all return to their state at the open.
  tk.MoveCursor(22, 13);
  tk.ShowCursor();
  tk.PutText(22, 11, 1, 3, "inside");
  tk.CloseWindow();
  EXPECT_EQ(tk.OpenWindowCount(), 0);
  EXPECT_EQ(S().Cells(), before);
  EXPECT_EQ(S().Cursor(), (CursorState{5, 4, false}));
}

struct ShadowCase {
  int style;
  uint8_t corner;  // top-left character of the box drawn
};

TEST_F(WindowsTest, StylesFiveToNineAddAShadowLeftAndBelow) {
  const ShadowCase cases[] = {{5, ' '}, {6, 218}, {7, 201}, {8, 214}, {9, 213}};
  for (const ShadowCase& sc : cases) {
    SCOPED_TRACE("style " + std::to_string(sc.style));
    // A fresh console for each style keeps the leftovers of one case out of the next.
    FakeConsole c2;
    Toolkit t(c2);
    t.InitScreen();
    FillPattern(t);
    const auto before = t.Screen().Cells();
    t.OpenWindow(10, 5, 20, 8, 14, 1, sc.style);
    EXPECT_EQ(t.Screen().At(10, 5), (Cell{sc.corner, 0x1E}));
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const bool box = c >= 10 && c <= 20 && r >= 5 && r <= 8;
        // The shadow is the box moved one column left and one row down, seen where the box does
        // not cover it. Box 10..20 by 5..8 moves to 9..19 by 6..9, leaving column 9 in rows 6..9
        // and row 9 in columns 9..19.
        const bool shadow = (c == 9 && r >= 6 && r <= 9) || (r == 9 && c >= 9 && c <= 19);
        if (box) {
          ASSERT_EQ(t.Screen().At(c, r).attr, 0x1E) << c << "," << r;
        } else if (shadow) {
          ASSERT_EQ(t.Screen().At(c, r), kShadow) << c << "," << r;
        } else {
          ASSERT_EQ(t.Screen().At(c, r), PatternCell(c, r)) << c << "," << r;
        }
      }
    t.CloseWindow();
    EXPECT_EQ(t.Screen().Cells(), before) << "the shadow is restored too";
  }
}

TEST_F(WindowsTest, ShadowAtTheScreenEdgesIsClipped) {
  // At column 1 there is no column for the left shadow: the box is the
  // style's own box and the shadow below starts at column 1.
  FillPattern(tk);
  const auto before = S().Cells();
  // This box touches both the left edge and the bottom row, so neither part of the shadow has
  // room.
  tk.OpenWindow(1, 20, 10, 25, 7, 1, 7);
  EXPECT_EQ(S().At(1, 20).ch, 201);
  EXPECT_EQ(S().At(10, 25).ch, 188);
  tk.CloseWindow();
  EXPECT_EQ(S().Cells(), before);

  tk.OpenWindow(1, 10, 10, 12, 7, 1, 6);
  EXPECT_EQ(S().At(1, 10).ch, 218);
  EXPECT_EQ(S().At(1, 13), kShadow);
  EXPECT_EQ(S().At(9, 13), kShadow);
  EXPECT_EQ(S().At(10, 13), PatternCell(10, 13));
  tk.CloseWindow();
  EXPECT_EQ(S().Cells(), before);
}

TEST_F(WindowsTest, WindowsNestAndCloseLastFirst) {
  FillPattern(tk);
  const auto s0 = S().Cells();
  // The cursor gets a different column before each open (1, 10, 30), so each close shows whether
  // it gave back its own window's cursor.
  tk.MoveCursor(1, 1);
  tk.OpenWindow(5, 5, 30, 15, 15, 1, 7);
  const auto s1 = S().Cells();
  tk.MoveCursor(10, 10);
  tk.OpenWindow(20, 8, 60, 20, 14, 4, 1);
  const auto s2 = S().Cells();
  tk.MoveCursor(30, 12);
  tk.OpenGrowingWindow(25, 10, 50, 12, 0, 7, 9);
  EXPECT_EQ(tk.OpenWindowCount(), 3);
  tk.CloseWindow();
  EXPECT_EQ(S().Cells(), s2);
  EXPECT_EQ(tk.CursorColumn(), 30);
  tk.CloseWindow();
  EXPECT_EQ(S().Cells(), s1);
  EXPECT_EQ(tk.CursorColumn(), 10);
  tk.CloseWindow();
  EXPECT_EQ(S().Cells(), s0);
  EXPECT_EQ(tk.CursorColumn(), 1);
  // None open: closing does nothing.
  tk.MoveCursor(44, 4);
  tk.CloseWindow();
  EXPECT_EQ(S().Cells(), s0);
  EXPECT_EQ(tk.CursorColumn(), 44);
}

TEST_F(WindowsTest, AnEleventhWindowDoesNothing) {
  for (int i = 0; i < kMaxWindows; ++i) tk.OpenWindow(1 + i, 1 + i, 20 + i, 10 + i, 7, 1, 1);
  EXPECT_EQ(tk.OpenWindowCount(), kMaxWindows);
  const auto full = S().Cells();
  tk.OpenWindow(50, 15, 70, 20, 15, 4, 2);
  tk.OpenGrowingWindow(50, 15, 70, 20, 15, 4, 2);
  EXPECT_EQ(tk.OpenWindowCount(), kMaxWindows);
  EXPECT_EQ(S().Cells(), full);
  // The two refused opens take no slot, so kMaxWindows closes are enough to reach zero. Cell (5,
  // 5) lay under the windows for i = 0 to 4, and is blank only once all of them are undone.
  for (int i = 0; i < kMaxWindows; ++i) tk.CloseWindow();
  EXPECT_EQ(S().At(5, 5), (Cell{' ', 0x07}));
  EXPECT_EQ(tk.OpenWindowCount(), 0);
}

TEST_F(WindowsTest, OffScreenAndInvertedWindowsStillPairWithTheirClose) {
  FillPattern(tk);
  const auto before = S().Cells();
  // Style 9 puts its shadow one column left of the box, which would overflow an int at INT_MIN if
  // computed before clipping. An open that draws nothing must still count, or its close would take
  // down another window.
  tk.OpenWindow(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 7, 1, 9);
  tk.OpenWindow(100, 100, 120, 120, 7, 1, 5);
  tk.OpenWindow(30, 10, 20, 5, 7, 1, 1);
  EXPECT_EQ(tk.OpenWindowCount(), 3);
  tk.CloseWindow();
  tk.CloseWindow();
  tk.CloseWindow();
  EXPECT_EQ(S().Cells(), before);
}

TEST_F(WindowsTest, GrowingWindowShowsItsStepsThenTheShadow) {
  // Flushing and then dropping the recorded frames makes frames.front() the first growth step. The
  // delays are not cleared, so the check below also requires that set-up paused nowhere.
  tk.Flush();
  con.frames.clear();
  tk.OpenGrowingWindow(30, 8, 50, 16, 15, 1, 7);
  // Half the width is 10 columns: 10 steps, 9 pauses.
  EXPECT_EQ(con.delays, std::vector<int64_t>(9, kGrowStepMs));
  ASSERT_FALSE(con.frames.empty());
  EXPECT_EQ(con.frames.front().screen.At(30, 8), (Cell{' ', 0x07}))
      << "the first step is smaller than the box";
  EXPECT_EQ(con.shown.At(30, 8).ch, 201) << "the finished box was shown";
  EXPECT_EQ(con.shown.At(29, 12), kShadow);
  FakeConsole c2;
  Toolkit plain(c2);
  plain.InitScreen();
  plain.OpenWindow(30, 8, 50, 16, 15, 1, 7);
  // Growth must leave no trace: the final cells equal those of a plain window with the same
  // arguments on an equally blank screen.
  EXPECT_EQ(S().Cells(), plain.Screen().Cells());
}

}  // namespace
}  // namespace quill::test
