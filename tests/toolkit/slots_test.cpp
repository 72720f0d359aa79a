// Screen slots, slides, copies, moves and scroll steps.
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "toolkit/screen_text.h"

namespace quill::test {
namespace {

class SlotsTest : public ::testing::Test {
 protected:
  RecordingConsole con;
  Toolkit tk{con};
  void SetUp() override { tk.InitScreen(); }
  const TextScreen& S() { return tk.Screen(); }
  // The "old" screen a slide enters over: dots, grey on black.
  void FillDots() { tk.PaintArea(1, 1, 80, 25, 7, 0, '.'); }
};

TEST_F(SlotsTest, SaveAndRestoreBringBackCellsAndCursorExactly) {
  FillPattern(tk);
  tk.MoveCursor(33, 18);
  tk.HideCursor();
  const auto saved = S().Cells();
  tk.SaveScreenSlot(3);
  EXPECT_TRUE(tk.SlotInUse(3));

  tk.ClearArea(1, 1, 80, 25, 14, 1);
  tk.MoveCursor(1, 1);
  tk.ShowCursor();
  tk.RestoreScreenSlot(3);
  EXPECT_EQ(S().Cells(), saved);
  EXPECT_EQ(S().Cursor(), (CursorState{33, 18, false}));
  EXPECT_TRUE(tk.SlotInUse(3)) << "restoring keeps the slot";

  // Saving over replaces; freeing empties.
  tk.ClearArea(1, 1, 80, 25, 14, 1);
  tk.SaveScreenSlot(3);
  FillPattern(tk);
  tk.RestoreScreenSlot(3);
  EXPECT_EQ(S().At(40, 12), (Cell{' ', 0x1E}));
  tk.FreeScreenSlot(3);
  EXPECT_FALSE(tk.SlotInUse(3));
}

TEST_F(SlotsTest, BadSlotNumbersAndEmptySlotsDoNothing) {
  FillPattern(tk);
  tk.MoveCursor(7, 7);
  for (int n : {0, 11, -1, INT_MIN, INT_MAX}) {
    tk.SaveScreenSlot(n);
    EXPECT_FALSE(tk.SlotInUse(n)) << n;
    tk.FreeScreenSlot(n);
  }
  const auto before = S().Cells();
  const CursorState cur = S().Cursor();
  for (int n : {0, 2, 11, -1}) {
    SCOPED_TRACE(n);
    tk.RestoreScreenSlot(n);
    tk.RestoreSlotArea(n, 1, 1, 80, 25, 1, 1);
    tk.SlideSlotIn(n, slide::FromTop);
    tk.SlideSlotAreaIn(n, slide::FromLeft, 1, 1, 10, 10);
    tk.FreeScreenSlot(n);
    EXPECT_EQ(S().Cells(), before);
    EXPECT_EQ(S().Cursor(), cur);
  }
  EXPECT_TRUE(con.delays.empty());
  // Slots 1 and 10 are both usable.
  tk.SaveScreenSlot(1);
  tk.SaveScreenSlot(10);
  EXPECT_TRUE(tk.SlotInUse(1));
  EXPECT_TRUE(tk.SlotInUse(10));
}

TEST_F(SlotsTest, RestoreSlotAreaPlacesTheRectangleAtTheTarget) {
  FillPattern(tk);
  tk.SaveScreenSlot(1);
  FillDots();
  tk.MoveCursor(2, 2);
  tk.RestoreSlotArea(1, 5, 3, 7, 4, 70, 20);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      Cell want{'.', 0x07};
      if (c >= 70 && c <= 72 && r >= 20 && r <= 21) want = PatternCell(c - 65, r - 17);
      ASSERT_EQ(S().At(c, r), want) << c << "," << r;
    }
  EXPECT_EQ(tk.CursorColumn(), 2) << "the cursor is not touched";
  // Running off the bottom-right corner: only the visible part lands.
  FillDots();
  tk.RestoreSlotArea(1, 1, 1, 10, 10, 79, 24);
  EXPECT_EQ(S().At(79, 24), PatternCell(1, 1));
  EXPECT_EQ(S().At(80, 25), PatternCell(2, 2));
  EXPECT_EQ(S().At(78, 24), (Cell{'.', 0x07}));
  // Far-off targets and rectangles are ignored.
  FillDots();
  tk.RestoreSlotArea(1, 1, 1, 80, 25, INT_MAX, INT_MIN);
  tk.RestoreSlotArea(1, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 1);
  EXPECT_EQ(S().At(1, 1), (Cell{'.', 0x07}));
}

// What the screen shows after step `k` (1-based) of a whole-screen slide.
Cell SlideExpect(int way, int k, int c, int r) {
  const Cell old{'.', 0x07};
  switch (way) {
    case slide::FromRight:  // saved cols 1..k at 81-k..80
      return c >= 81 - k ? PatternCell(c - (80 - k), r) : old;
    case slide::FromLeft: {  // step for col s = 81-k: saved s..80 at 1..k
      const int s = 81 - k;
      return c <= k ? PatternCell(s + c - 1, r) : old;
    }
    case slide::FromTop:  // saved rows 26-k..25 at rows 1..k
      return r <= k ? PatternCell(c, r + 25 - k) : old;
    case slide::FromBottom: {  // step for row s = 26-k: saved 1..k at s..25
      const int s = 26 - k;
      return r >= s ? PatternCell(c, r - s + 1) : old;
    }
  }
  return old;
}

struct SlideCase {
  int way;
  int steps;
  int pauseMs;  // after each step
};

// A toolkit whose slot holds the pattern screen, saved with the cursor at
// `saved`, and whose screen then shows dots with the cursor at `after`;
// recording starts once that is on show. A cursor hidden in `saved` is hidden
// before the save; one visible in `after` is shown again.
struct SlideBench {
  RecordingConsole rc;
  Toolkit t{rc};
  std::array<Cell, kScreenCells> savedCells{};
  SlideBench(int slot, CursorState saved, CursorState after) {
    t.InitScreen();
    FillPattern(t);
    t.MoveCursor(saved.col, saved.row);
    if (!saved.visible) t.HideCursor();
    t.SaveScreenSlot(slot);
    savedCells = t.Screen().Cells();
    t.PaintArea(1, 1, 80, 25, 7, 0, '.');
    t.MoveCursor(after.col, after.row);
    if (after.visible && !t.Screen().Cursor().visible) t.ShowCursor();
    t.Flush();
    rc.frames.clear();
    rc.delays.clear();
  }
};

TEST_F(SlotsTest, WholeScreenSlidesStepByStepAndBringTheCursorBack) {
  const SlideCase cases[] = {{slide::FromRight, 80, 0},
                             {slide::FromLeft, 80, 0},
                             {slide::FromTop, 25, kSlideRowMs},
                             {slide::FromBottom, 25, kSlideRowMs}};
  for (const SlideCase& sc : cases) {
    SCOPED_TRACE("way " + std::to_string(sc.way));
    SlideBench bench(4, {12, 9, false}, {1, 1, true});
    RecordingConsole& rc = bench.rc;
    Toolkit& t = bench.t;
    const auto saved = bench.savedCells;

    t.SlideSlotIn(4, sc.way);
    EXPECT_EQ(t.Screen().Cells(), saved);
    EXPECT_EQ(t.Screen().Cursor(), (CursorState{12, 9, false}));
    if (sc.pauseMs == 0) {
      EXPECT_TRUE(rc.delays.empty());
    } else {
      EXPECT_EQ(rc.delays, std::vector<int64_t>(sc.steps, sc.pauseMs));
    }
    // Every step is shown, in order, each on its own frame.
    ASSERT_GE(rc.frames.size(), static_cast<size_t>(sc.steps));
    for (int k = 1; k <= sc.steps; ++k) {
      const auto& fr = rc.frames[k - 1];
      EXPECT_EQ(fr.t, int64_t{k - 1} * sc.pauseMs);
      for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
          ASSERT_EQ(fr.screen.At(c, r), SlideExpect(sc.way, k, c, r))
              << "step " << k << " at " << c << "," << r;
    }
    // The last frame the host saw is the finished screen with its cursor.
    EXPECT_EQ(rc.shown.Cells(), saved);
    EXPECT_EQ(rc.shown.Cursor(), (CursorState{12, 9, false}));
  }
}

TEST_F(SlotsTest, SlideOfAnUnknownWayDoesNothing) {
  FillPattern(tk);
  tk.SaveScreenSlot(1);
  FillDots();
  const auto before = S().Cells();
  tk.SlideSlotIn(1, 4);
  tk.SlideSlotIn(1, -1);
  tk.SlideSlotAreaIn(1, 7, 1, 1, 80, 25);
  EXPECT_EQ(S().Cells(), before);
}

TEST_F(SlotsTest, PartialSlidesStayInsideTheRectangleAndLeaveTheCursor) {
  const SlideCase cases[] = {{slide::FromRight, 11, 0},
                             {slide::FromLeft, 11, 0},
                             {slide::FromTop, 4, kSlideRowMs},
                             {slide::FromBottom, 4, kSlideRowMs}};
  for (const SlideCase& sc : cases) {
    SCOPED_TRACE("way " + std::to_string(sc.way));
    SlideBench bench(2, {50, 3, true}, {6, 6, true});
    RecordingConsole& rc = bench.rc;
    Toolkit& t = bench.t;

    t.SlideSlotAreaIn(2, sc.way, 10, 5, 20, 8);
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const bool inside = c >= 10 && c <= 20 && r >= 5 && r <= 8;
        ASSERT_EQ(t.Screen().At(c, r), (inside ? PatternCell(c, r) : Cell{'.', 0x07}))
            << c << "," << r;
      }
    EXPECT_EQ(t.CursorColumn(), 6);
    EXPECT_EQ(t.CursorRow(), 6);
    EXPECT_EQ(rc.delays.size(), sc.pauseMs ? static_cast<size_t>(sc.steps) : 0u);
    EXPECT_EQ(rc.frames.size(), static_cast<size_t>(sc.steps));
    // Halfway: the right half of the strip, or the top/bottom rows, show the
    // entering part of the slot.
    const TextScreen& mid = rc.frames[0].screen;
    switch (sc.way) {
      case slide::FromRight:
        EXPECT_EQ(mid.At(20, 5), PatternCell(10, 5));
        EXPECT_EQ(mid.At(19, 5), (Cell{'.', 0x07}));
        break;
      case slide::FromLeft:
        EXPECT_EQ(mid.At(10, 5), PatternCell(20, 5));
        EXPECT_EQ(mid.At(11, 5), (Cell{'.', 0x07}));
        break;
      case slide::FromTop:
        EXPECT_EQ(mid.At(12, 5), PatternCell(12, 8));
        EXPECT_EQ(mid.At(12, 6), (Cell{'.', 0x07}));
        break;
      case slide::FromBottom:
        EXPECT_EQ(mid.At(12, 8), PatternCell(12, 5));
        EXPECT_EQ(mid.At(12, 7), (Cell{'.', 0x07}));
        break;
    }
  }
}

TEST_F(SlotsTest, PartialSlideClipsToTheScreen) {
  FillPattern(tk);
  tk.SaveScreenSlot(5);
  FillDots();
  tk.SlideSlotAreaIn(5, slide::FromTop, 75, 20, INT_MAX, INT_MAX);
  EXPECT_EQ(S().At(80, 25), PatternCell(80, 25));
  EXPECT_EQ(S().At(75, 20), PatternCell(75, 20));
  EXPECT_EQ(S().At(74, 20), (Cell{'.', 0x07}));
  EXPECT_EQ(con.delays.size(), 6u) << "rows 20 to 25";
  con.delays.clear();
  tk.SlideSlotAreaIn(5, slide::FromBottom, 1, 30, 80, 40);
  tk.SlideSlotAreaIn(5, slide::FromLeft, 10, 10, 5, 12);
  EXPECT_TRUE(con.delays.empty());
}

TEST_F(SlotsTest, CopyAreaHandlesOverlapAndClipping) {
  FillPattern(tk);
  tk.CopyArea(10, 5, 20, 6, 12, 6);  // overlaps its own source
  for (int r = 6; r <= 7; ++r)
    for (int c = 12; c <= 22; ++c)
      ASSERT_EQ(S().At(c, r), PatternCell(c - 2, r - 1)) << c << "," << r;
  EXPECT_EQ(S().At(10, 5), PatternCell(10, 5));
  EXPECT_EQ(S().At(23, 6), PatternCell(23, 6));

  FillPattern(tk);
  tk.CopyArea(1, 1, 5, 1, 78, 25);
  EXPECT_EQ(S().At(78, 25), PatternCell(1, 1));
  EXPECT_EQ(S().At(80, 25), PatternCell(3, 1));
  FillPattern(tk);
  const auto before = S().Cells();
  tk.CopyArea(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
  tk.CopyArea(30, 30, 40, 40, 1, 1);
  EXPECT_EQ(S().Cells(), before);
}

TEST_F(SlotsTest, MoveAreaBlanksTheSourceKeepingColoursThenWritesTheCopy) {
  FillPattern(tk);
  tk.MoveArea(10, 5, 14, 5, 12, 5);  // overlapping move right by 2
  EXPECT_EQ(S().At(10, 5), (Cell{' ', PatternCell(10, 5).attr}));
  EXPECT_EQ(S().At(11, 5), (Cell{' ', PatternCell(11, 5).attr}));
  for (int c = 12; c <= 16; ++c) EXPECT_EQ(S().At(c, 5), PatternCell(c - 2, 5)) << c;
  EXPECT_EQ(S().At(17, 5), PatternCell(17, 5));

  // Moving off the screen leaves only the blanked source behind.
  FillPattern(tk);
  tk.MoveArea(1, 1, 2, 1, 200, 1);
  EXPECT_EQ(S().At(1, 1), (Cell{' ', PatternCell(1, 1).attr}));
  EXPECT_EQ(S().At(3, 1), PatternCell(3, 1));
}

struct ScrollCase {
  ScrollWay way;
  const char* name;
  // Rows 1..3, columns 1..4 after one step on the rectangle (2,1)-(4,3) of
  // "abcd" / "efgh" / "ijkl".
  const char* rows[3];
};

TEST_F(SlotsTest, ScrollAreaMovesOneStepAndBlanksTheVacatedLine) {
  const ScrollCase cases[] = {
      {ScrollWay::Left, "left", {"acd ", "egh ", "ikl "}},
      {ScrollWay::Right, "right", {"a bc", "e fg", "i jk"}},
      {ScrollWay::Up, "up", {"afgh", "ejkl", "i   "}},
      {ScrollWay::Down, "down", {"a   ", "ebcd", "ifgh"}},
  };
  for (const ScrollCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    tk.ClearArea(1, 1, 80, 25, 7, 0);
    tk.PutText(1, 1, 1, 0, "abcd");
    tk.PutText(1, 2, 2, 0, "efgh");
    tk.PutText(1, 3, 3, 0, "ijkl");
    tk.ScrollArea(sc.way, 2, 1, 4, 3);
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(RowText(S(), r, 1, 4), sc.rows[r - 1]) << "row " << r;
      // Every cell of a row kept its row's colour (the pattern colour per row
      // moves with vertical steps, blanks keep the colour they had).
    }
    EXPECT_EQ(RowText(S(), 4, 1, 5), "     ");
    EXPECT_EQ(S().At(5, 1).ch, ' ');
  }
  // Colours travel with the characters; blanks keep the colour they had.
  tk.ClearArea(1, 1, 80, 25, 7, 0);
  tk.PutText(1, 1, 1, 0, "ab");
  tk.PutText(1, 2, 2, 0, "cd");
  tk.ScrollArea(ScrollWay::Up, 1, 1, 2, 2);
  EXPECT_EQ(S().At(1, 1), (Cell{'c', 0x02}));
  EXPECT_EQ(S().At(1, 2), (Cell{' ', 0x02}));
}

TEST_F(SlotsTest, ShiftPassesBuiltFromSingleSteps) {
  // One "L" pass over columns 10..20 of row 5 is the steps c = 10..20 of
  // (c, 5)-(c + 1, 5); three passes move columns 13..21 to 10..18.
  tk.ClearArea(1, 1, 80, 25, 7, 0);
  tk.PutText(1, 5, 7, 0, "123456789abcdefghijklmnopqrstu");
  for (int pass = 0; pass < 3; ++pass)
    for (int c = 10; c <= 20; ++c) tk.ScrollArea(ScrollWay::Left, c, 5, c + 1, 5);
  EXPECT_EQ(RowText(S(), 5, 1, 24), "123456789defghijkl   mno");

  // One "R" pass over 10..20: c = 18 down to 10 of (c, 5)-(c + 1, 5).
  tk.PutText(1, 5, 7, 0, "123456789abcdefghijklmnopqrstu");
  for (int c = 18; c >= 10; --c) tk.ScrollArea(ScrollWay::Right, c, 5, c + 1, 5);
  EXPECT_EQ(RowText(S(), 5, 1, 24), "123456789 abcdefghiklmno");
}

TEST_F(SlotsTest, ScrollAreaAtTheScreenEdges) {
  // A step whose source column lies beyond the screen blanks the edge.
  tk.PutText(78, 1, 7, 0, "xyz");
  tk.ScrollArea(ScrollWay::Left, 80, 1, 81, 1);
  EXPECT_EQ(RowText(S(), 1, 78, 80), "xy ");
  tk.PutText(1, 25, 7, 0, "abc");
  tk.ScrollArea(ScrollWay::Down, 1, 25, 3, 26);
  EXPECT_EQ(RowText(S(), 25, 1, 3), "   ");
  FillPattern(tk);
  const auto before = S().Cells();
  tk.ScrollArea(ScrollWay::Up, INT_MIN, 30, INT_MAX, INT_MAX);
  tk.ScrollArea(ScrollWay::Right, 20, 5, 10, 6);
  EXPECT_EQ(S().Cells(), before);
  // The whole screen scrolls cheaply even with absurd bounds.
  tk.ScrollArea(ScrollWay::Up, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(S().At(1, 1), PatternCell(1, 2));
  EXPECT_EQ(S().At(1, 25).ch, ' ');
}

}  // namespace
}  // namespace quill::test
