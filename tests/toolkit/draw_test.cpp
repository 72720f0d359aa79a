// Direct writes, areas, boxes, lines and the cursor.
#include <gtest/gtest.h>

#include <climits>

#include "toolkit/screen_text.h"

namespace quill::test {
namespace {

class DrawTest : public ::testing::Test {
 protected:
  // Has to stand before tk, which is built on it: members are constructed in the order of
  // declaration and destroyed in reverse.
  FakeConsole con;
  Toolkit tk{con};
  void SetUp() override {
    tk.InitScreen();
    tk.InitMouse();
    tk.InitWindows();
    tk.InitListWidget();
  }
  const TextScreen& S() { return tk.Screen(); }
};

TEST_F(DrawTest, PutTextWritesColoursAndClipsAtTheRightEdge) {
  // Three of the six characters fit in columns 78 to 80. The attribute is background * 16 +
  // foreground: 1 * 16 + 14 = 0x1E.
  tk.PutText(78, 3, 14, 1, "abcdef");
  EXPECT_EQ(RowText(S(), 3, 78, 80), "abc");
  EXPECT_EQ(S().At(78, 3).attr, 0x1E);
  EXPECT_EQ(RowText(S(), 4, 1, 3), "   ") << "nothing spills onto the next row";
  // Starting left of the screen: only the visible tail is written.
  tk.PutText(-1, 5, 7, 0, "xyzw");
  EXPECT_EQ(RowText(S(), 5, 1, 3), "zw ");
  // At most 80 characters.
  tk.PutText(1, 6, 7, 0, std::string(100, 'q'));
  EXPECT_EQ(RowText(S(), 6), std::string(80, 'q'));
  EXPECT_EQ(S().At(1, 7).ch, ' ');
  // Blink and a background above 7 pass through as attribute bits.
  tk.PutText(1, 8, 15 + 128, 1, "b");
  EXPECT_EQ(S().At(1, 8).attr, 0x9F);
}

TEST_F(DrawTest, PutCharsKeepsColours) {
  // Gives the row an attribute that differs from the default, 2 * 16 + 4 = 0x24, so a write that
  // reset the colours would show.
  tk.SetAreaColours(1, 2, 80, 2, 4, 2);
  tk.PutChars(10, 2, "hello");
  EXPECT_EQ(RowText(S(), 2, 10, 14), "hello");
  for (int c = 10; c <= 14; ++c) EXPECT_EQ(S().At(c, 2).attr, 0x24) << c;
}

TEST_F(DrawTest, PutTextAtCursorAdvancesAndWrapsLikeTextMemory) {
  // 12 * 16 + 15 = 0xCF: the background keeps all four bits, the top one landing in the blink bit.
  tk.SetCursorWriteColours(15, 12);
  EXPECT_EQ(tk.CursorWriteAttr(), 0xCF);
  tk.MoveCursor(10, 12);
  tk.PutTextAtCursor("\x10");
  EXPECT_EQ(S().At(10, 12).ch, 0x10);
  EXPECT_EQ(S().At(10, 12).attr, 0xCF);
  EXPECT_EQ(tk.CursorColumn(), 11);
  EXPECT_EQ(tk.CursorRow(), 12);

  tk.SetCursorWriteColours(7, 0);
  tk.MoveCursor(78, 2);
  // Unlike PutText, this wraps: 123 fills columns 78 to 80, 45 goes on in row 3, and the cursor
  // ends after it in column 3.
  tk.PutTextAtCursor("12345");
  EXPECT_EQ(RowText(S(), 2, 78, 80), "123");
  EXPECT_EQ(RowText(S(), 3, 1, 2), "45");
  EXPECT_EQ(tk.CursorColumn(), 3);
  EXPECT_EQ(tk.CursorRow(), 3);

  // Nothing goes past the last cell; the cursor stays on the screen.
  tk.MoveCursor(79, 25);
  // Only two cells are left, so cdef is dropped without scrolling, and the cursor rests on the
  // last cell rather than past it.
  tk.PutTextAtCursor("abcdef");
  EXPECT_EQ(RowText(S(), 25, 79, 80), "ab");
  EXPECT_EQ(tk.CursorColumn(), 80);
  EXPECT_EQ(tk.CursorRow(), 25);
}

TEST_F(DrawTest, PutLineAtCursorEndsAtColumnOneOfTheNextRow) {
  tk.SetCursorWriteColours(14, 0);
  tk.MoveCursor(5, 7);
  // The ~ and | are there to show that this call writes them as plain characters.
  tk.PutLineAtCursor("raw ~text|");
  EXPECT_EQ(RowText(S(), 7, 5, 14), "raw ~text|");
  EXPECT_EQ(S().At(5, 7).attr, 0x0E);
  EXPECT_EQ(tk.CursorColumn(), 1);
  EXPECT_EQ(tk.CursorRow(), 8);
  // At most 80 characters; on the last row the cursor stays on it.
  tk.MoveCursor(1, 25);
  tk.PutLineAtCursor(std::string(90, 'z'));
  EXPECT_EQ(RowText(S(), 25), std::string(80, 'z'));
  EXPECT_EQ(tk.CursorRow(), 25);
  EXPECT_EQ(tk.CursorColumn(), 1);
  // An empty line just moves down.
  tk.MoveCursor(30, 9);
  tk.PutLineAtCursor("");
  EXPECT_EQ(tk.CursorColumn(), 1);
  EXPECT_EQ(tk.CursorRow(), 10);
}

TEST_F(DrawTest, RepeatCharWritesAtTheCursorInTheWritingColours) {
  tk.SetCursorWriteColours(1, 3);
  tk.MoveCursor(20, 4);
  // Five characters from column 20 end in column 24, which leaves the cursor in 25.
  tk.RepeatChar(5, '-');
  EXPECT_EQ(RowText(S(), 4, 19, 25), " ----- ");
  EXPECT_EQ(S().At(24, 4).attr, 0x31);
  EXPECT_EQ(tk.CursorColumn(), 25);
  // Counts of zero and below write nothing and leave the cursor alone; the cell at column 25 would
  // show an x otherwise.
  tk.RepeatChar(0, 'x');
  tk.RepeatChar(-3, 'x');
  EXPECT_EQ(S().At(25, 4).ch, ' ');
  tk.MoveCursor(1, 1);
  tk.RepeatChar(INT_MAX, '#');  // fills the screen, no more
  EXPECT_EQ(RowText(S(), 25), std::string(80, '#'));
  EXPECT_EQ(tk.CursorColumn(), 80);
  EXPECT_EQ(tk.CursorRow(), 25);
}

TEST_F(DrawTest, AreasFillRecolourAndClear) {
  // Every cell starts with a known value, so the loop below also catches writes outside the four
  // areas.
  FillPattern(tk);
  tk.PaintArea(3, 2, 5, 3, 7, 0, 176);
  // Only the colours change here, which is why the expected cell below keeps the pattern's
  // character and replaces just attr.
  tk.SetAreaColours(10, 10, 11, 10, 0, 7);
  tk.ClearArea(20, 20, 21, 21, 14, 1);
  tk.ClearRow(25, 15, 0);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      Cell want = PatternCell(c, r);
      if (c >= 3 && c <= 5 && r >= 2 && r <= 3) want = {176, 0x07};
      if (c >= 10 && c <= 11 && r == 10) want.attr = 0x70;
      if (c >= 20 && c <= 21 && r >= 20 && r <= 21) want = {' ', 0x1E};
      if (r == 25) want = {' ', 0x0F};
      ASSERT_EQ(S().At(c, r), want) << "col " << c << " row " << r;
    }
}

struct BoxCase {
  // 0 draws blanks and 1 to 4 pick line characters: single, double, double sides with single top
  // and bottom, and the reverse. In the cases below, other values are themselves the character to
  // draw, as 42 gives '*'.
  int style;
  const char* top;  // characters of the top row, as bytes
  const char* mid;
  const char* bottom;
};

TEST_F(DrawTest, BoxStyles) {
  const BoxCase cases[] = {
      {0, "   ", " . ", "   "},
      {1, "\xDA\xC4\xBF", "\xB3.\xB3", "\xC0\xC4\xD9"},
      {2, "\xC9\xCD\xBB", "\xBA.\xBA", "\xC8\xCD\xBC"},
      {3, "\xD6\xC4\xB7", "\xBA.\xBA", "\xD3\xC4\xBD"},
      {4, "\xD5\xCD\xB8", "\xB3.\xB3", "\xD4\xCD\xBE"},
      {42, "***", "*.*", "***"},
      {5, "\x05\x05\x05", "\x05.\x05", "\x05\x05\x05"},
  };
  for (const BoxCase& bc : cases) {
    tk.PaintArea(1, 1, 80, 25, 7, 0, '.');
    // A 3 by 3 box is the smallest with corners, edges and an inside, so three short strings
    // describe all of it.
    tk.DrawBox(10, 5, 12, 7, 14, 1, bc.style);
    SCOPED_TRACE("style " + std::to_string(bc.style));
    EXPECT_EQ(RowText(S(), 5, 10, 12), bc.top);
    EXPECT_EQ(RowText(S(), 6, 10, 12), bc.mid);
    EXPECT_EQ(RowText(S(), 7, 10, 12), bc.bottom);
    EXPECT_EQ(S().At(11, 6).attr, 0x07) << "the inside is not touched";
    EXPECT_EQ(S().At(10, 5).attr, 0x1E);
    // Columns 9 to 13 of the rows above and below are one wider than the box on each side, so they
    // catch an edge drawn one cell off.
    EXPECT_EQ(RowText(S(), 4, 9, 13), ".....");
    EXPECT_EQ(RowText(S(), 8, 9, 13), ".....");
  }
}

TEST_F(DrawTest, FilledBoxClearsTheInside) {
  FillPattern(tk);
  tk.DrawFilledBox(2, 2, 6, 5, 15, 4, 2);
  EXPECT_EQ(RowText(S(), 2, 2, 6), "\xC9\xCD\xCD\xCD\xBB");
  EXPECT_EQ(RowText(S(), 3, 2, 6), "\xBA   \xBA");
  EXPECT_EQ(RowText(S(), 5, 2, 6), "\xC8\xCD\xCD\xCD\xBC");
  EXPECT_EQ(S().At(4, 4), (Cell{' ', 0x4F}));
  EXPECT_EQ(S().At(7, 3), PatternCell(7, 3));
  EXPECT_EQ(S().At(1, 3), PatternCell(1, 3));
}

struct LineCase {
  int style;
  uint8_t horizontal, vertical;
};

TEST_F(DrawTest, LinesRunFromTheSmallerCoordinateAndPickTheirCharacter) {
  // Styles 2 and 4 are double both ways, 7 and 9 double only when horizontal; the rest, the
  // unknown 200 included, fall back to single lines.
  const LineCase cases[] = {{0, 196, 179}, {1, 196, 179}, {2, 205, 186},
                            {3, 196, 179}, {4, 205, 186}, {5, 196, 179},
                            {6, 196, 179}, {7, 205, 179}, {8, 196, 179},
                            {9, 205, 179}, {200, 196, 179}};
  for (const LineCase& lc : cases) {
    SCOPED_TRACE("style " + std::to_string(lc.style));
    tk.ClearArea(1, 1, 80, 25, 7, 0);
    // The ends are given in reverse on purpose: lines swap them, whereas an inverted box draws
    // nothing.
    tk.DrawHorizontalLine(60, 20, 5, 15, 0, lc.style);
    EXPECT_EQ(S().At(19, 5).ch, ' ');
    EXPECT_EQ(S().At(61, 5).ch, ' ');
    for (int c = 20; c <= 60; ++c) ASSERT_EQ(S().At(c, 5), (Cell{lc.horizontal, 0x0F}));
    tk.DrawVerticalLine(3, 20, 10, 14, 1, lc.style);
    EXPECT_EQ(S().At(3, 9).ch, ' ');
    EXPECT_EQ(S().At(3, 21).ch, ' ');
    for (int r = 10; r <= 20; ++r) ASSERT_EQ(S().At(3, r), (Cell{lc.vertical, 0x1E}));
  }
}

TEST_F(DrawTest, GrowingBoxGrowsFromTheCentreAndEndsAsTheFilledBox) {
  RecordingConsole rc;
  Toolkit g(rc);
  g.InitScreen();
  g.DrawGrowingBox(10, 5, 70, 12, 15, 1, 2);

  FakeConsole plainCon;
  Toolkit f(plainCon);
  f.InitScreen();
  f.DrawFilledBox(10, 5, 70, 12, 15, 1, 2);
  // The animation may not leave traces, so its last state is compared with a plain filled box on a
  // separate toolkit.
  EXPECT_EQ(g.Screen().Cells(), f.Screen().Cells());

  // Half the width is 30 columns: 30 steps, a pause after all but the last.
  ASSERT_EQ(rc.delays.size(), 29u);
  for (int64_t d : rc.delays) EXPECT_EQ(d, kGrowStepMs);
  ASSERT_GE(rc.frames.size(), 29u);
  // Each frame shows a box no larger than the next, centred on the target.
  auto width = [](const TextScreen& s) {
    int w = 0;
    // Row 8 is the middle of rows 5 to 12. A cell counts as box when it differs from the cleared
    // screen in character or colour, which also catches the blank inside.
    for (int c = 1; c <= 80; ++c) w += s.At(c, 8).ch != ' ' || s.At(c, 8).attr != 0x07;
    return w;
  };
  int prev = 0;
  for (const auto& fr : rc.frames) {
    const int w = width(fr.screen);
    EXPECT_GE(w, prev);
    prev = w;
    EXPECT_EQ(fr.screen.At(9, 8), (Cell{' ', 0x07})) << "never outside the box";
    EXPECT_EQ(fr.screen.At(71, 8), (Cell{' ', 0x07}));
  }
  EXPECT_LE(width(rc.frames.front().screen), 4);
  // The whole box: 70 - 10 + 1 = 61 columns.
  EXPECT_EQ(prev, 61);
}

TEST_F(DrawTest, GrowingBoxOfOneCellAndInvertedBoxes) {
  tk.DrawGrowingBox(5, 5, 5, 5, 7, 0, 1);
  // All four corners fall on one cell; 217 is the bottom right one. Half the width is 0, so there
  // is nothing to animate and no delay.
  EXPECT_EQ(S().At(5, 5).ch, 217) << "the last corner drawn wins";
  EXPECT_TRUE(con.delays.empty());
  tk.DrawGrowingBox(10, 10, 5, 5, 7, 0, 1);
  tk.DrawBox(10, 10, 5, 5, 7, 0, 1);
  tk.DrawFilledBox(10, 5, 5, 10, 7, 0, 1);
  // Starts at column 6 because cell (5, 5) still holds the corner drawn above. In the last call
  // only the columns are inverted, which is enough to draw nothing.
  for (int r = 5; r <= 10; ++r) EXPECT_EQ(RowText(S(), r, 6, 10), "     ") << r;
}

TEST_F(DrawTest, OffScreenCoordinatesAreClippedAndCheap) {
  struct Call {
    const char* name;
    std::function<void(Toolkit&)> f;
  };
  // The extremes make careless arithmetic overflow: INT_MAX - INT_MIN does not fit an int, nor
  // does INT_MAX + 1.
  const Call calls[] = {
      {"PutText", [](Toolkit& t) { t.PutText(INT_MAX, INT_MIN, 7, 0, "x"); }},
      {"PutText neg", [](Toolkit& t) { t.PutText(INT_MIN, 1, 7, 0, "xyz"); }},
      {"PutChars", [](Toolkit& t) { t.PutChars(INT_MIN, INT_MAX, "x"); }},
      {"ClearArea", [](Toolkit& t) { t.ClearArea(INT_MIN, INT_MIN, INT_MIN + 5, 0, 7, 0); }},
      {"PaintArea", [](Toolkit& t) { t.PaintArea(81, 1, INT_MAX, 25, 7, 0, 'x'); }},
      {"SetAreaColours", [](Toolkit& t) { t.SetAreaColours(1, 26, 80, INT_MAX, 1, 1); }},
      {"ClearRow", [](Toolkit& t) { t.ClearRow(0, 7, 0); }},
      {"DrawBox", [](Toolkit& t) { t.DrawBox(INT_MIN, INT_MIN, 0, 0, 7, 0, 1); }},
      {"DrawBox far", [](Toolkit& t) { t.DrawBox(81, 26, INT_MAX, INT_MAX, 7, 0, 2); }},
      {"DrawFilledBox", [](Toolkit& t) { t.DrawFilledBox(INT_MAX - 1, 1, INT_MAX, 5, 7, 0, 1); }},
      {"DrawGrowingBox", [](Toolkit& t) { t.DrawGrowingBox(INT_MIN, 30, INT_MAX, 40, 7, 0, 1); }},
      {"HLine", [](Toolkit& t) { t.DrawHorizontalLine(INT_MIN, INT_MAX, 30, 7, 0, 1); }},
      {"VLine", [](Toolkit& t) { t.DrawVerticalLine(0, INT_MIN, INT_MAX, 7, 0, 1); }},
  };
  for (const Call& call : calls) {
    // A fresh toolkit for each call keeps one failure from spoiling the cells compared for the
    // next.
    FakeConsole c2;
    Toolkit t(c2);
    t.InitScreen();
    FillPattern(t);
    const auto before = t.Screen().Cells();
    call.f(t);
    EXPECT_EQ(t.Screen().Cells(), before) << call.name;
    // A growing box billions of columns wide must not take a step for each of them.
    EXPECT_LE(c2.delays.size(), static_cast<size_t>(kGrowSteps)) << call.name;
  }
}

TEST_F(DrawTest, BoxesPartlyOffTheScreenDrawTheirVisiblePart) {
  // Of the top edge, columns 1 to 3 are visible: two horizontals and the corner. The right side
  // then runs down column 3 through row 25, while the left side and the bottom are off the screen.
  tk.DrawBox(-5, 3, 3, INT_MAX, 7, 0, 1);
  EXPECT_EQ(RowText(S(), 3, 1, 4), "\xC4\xC4\xBF ");
  EXPECT_EQ(RowText(S(), 25, 1, 4), "  \xB3 ");
  tk.DrawHorizontalLine(INT_MIN, INT_MAX, 1, 7, 0, 2);
  EXPECT_EQ(RowText(S(), 1), std::string(80, '\xCD'));
}

TEST_F(DrawTest, CursorMovesAreKeptOnTheScreenAndShapeIsKept) {
  // Column and row are clamped separately: 0 becomes 1 and 30 becomes 25.
  tk.MoveCursor(0, 30);
  EXPECT_EQ(tk.CursorColumn(), 1);
  EXPECT_EQ(tk.CursorRow(), 25);
  tk.MoveCursor(INT_MAX, INT_MIN);
  EXPECT_EQ(tk.CursorColumn(), 80);
  EXPECT_EQ(tk.CursorRow(), 1);
  tk.HideCursor();
  // Moving a hidden cursor must not bring it back; its new position shows once it is visible
  // again.
  tk.MoveCursor(4, 4);
  EXPECT_FALSE(S().Cursor().visible);
  tk.ShowCursor();
  EXPECT_TRUE(S().Cursor().visible);
  EXPECT_EQ(tk.CursorColumn(), 4);
}

}  // namespace
}  // namespace quill::test
