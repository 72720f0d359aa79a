// "#H" fills, lines, pointers and highlights, and "#B" boxes, run through the
// dispatcher: cells, colours, the cursor and the colour state afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lesson_harness.h"

namespace quill {
namespace {

using test::Chars;
using test::LessonHarness;
using test::ScreenDump;

// Every cell of the rectangle holds `ch` in `attr`.
void ExpectArea(const TextScreen& screen, int x1, int y1, int x2, int y2, uint8_t ch,
                uint8_t attr, const std::string& context) {
  for (int r = y1; r <= y2; ++r)
    for (int c = x1; c <= x2; ++c) {
      ASSERT_EQ(screen.At(c, r).ch, ch) << context << " at " << c << "," << r;
      ASSERT_EQ(screen.At(c, r).attr, attr) << context << " at " << c << "," << r;
    }
}

// The cells outside the rectangle equal those of `before`.
void ExpectOutsideUnchanged(const TextScreen& screen, const TextScreen& before, int x1, int y1,
                            int x2, int y2, const std::string& context) {
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) {
      if (c >= x1 && c <= x2 && r >= y1 && r <= y2) continue;
      ASSERT_EQ(screen.At(c, r), before.At(c, r)) << context << " at " << c << "," << r;
    }
}

TEST(Fill, CoversTheRectangleAndLeavesNormalColoursCurrent) {
  struct Case {
    std::string line;
    int x1, y1, x2, y2;  // the cells expected filled; x2 < x1 for none
    uint8_t ch, attr;
  };
  const std::vector<Case> cases = {
      {"#HF,1,1,80,25,176", 1, 1, 80, 25, 176, MakeAttr(7, 0)},
      {"#HF,2,3,6,4,65,4,2", 2, 3, 6, 4, 'A', MakeAttr(4, 2)},
      {"#HF,5,5,5,5,35,143,1", 5, 5, 5, 5, '#', MakeAttr(143, 1)},
      // Off the screen: clipped.
      {"#HF,75,20,90,30,35", 75, 20, 80, 25, '#', MakeAttr(7, 0)},
      {"#HF,0,0,3,2,35", 1, 1, 3, 2, '#', MakeAttr(7, 0)},
      // Inverted rectangles draw nothing.
      {"#HF,10,5,5,8,35", 1, 1, 0, 0, 0, 0},
      {"#HF,5,8,10,5,35", 1, 1, 0, 0, 0, 0},
      {"#HF,90,1,95,3,35", 1, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LessonHarness h;
    h.RunText({"#HF,1,1,80,25,46,3,5", c.line, "#X"});
    // Rebuild the dotted screen the command started from.
    LessonHarness ref;
    ref.RunText({"#HF,1,1,80,25,46,3,5", "#X"});
    if (c.x1 <= c.x2) ExpectArea(h.Screen(), c.x1, c.y1, c.x2, c.y2, c.ch, c.attr, c.line);
    ExpectOutsideUnchanged(h.Screen(), ref.Screen(), c.x1, c.y1, c.x2, c.y2, c.line);
    EXPECT_EQ(h.s.TextColour, 14) << c.line;
    EXPECT_EQ(h.s.BackColour, 1) << c.line;
  }
}

TEST(Lines, DrawBetweenTheEndsInEitherOrderAndGiveTheColoursBack) {
  struct Case {
    std::string line;
    bool horizontal;
    int fixed, from, to;  // row (or column) and the range along it
    uint8_t ch, attr;
  };
  const std::vector<Case> cases = {
      {"#HH,60,5,20,2", true, 5, 20, 60, 205, MakeAttr(15, 0)},
      {"#HH,20,5,60,1", true, 5, 20, 60, 196, MakeAttr(15, 0)},
      {"#HH,1,3,5,4", true, 3, 1, 5, 205, MakeAttr(15, 0)},
      {"#HH,1,3,5,7", true, 3, 1, 5, 205, MakeAttr(15, 0)},
      {"#HH,1,3,5,9", true, 3, 1, 5, 205, MakeAttr(15, 0)},
      {"#HH,1,3,5,3", true, 3, 1, 5, 196, MakeAttr(15, 0)},
      {"#HH,1,3,5,0,4,1", true, 3, 1, 5, 196, MakeAttr(4, 1)},
      {"#HH,70,25,99,2", true, 25, 70, 80, 205, MakeAttr(15, 0)},
      {"#HV,10,20,5,2", false, 10, 5, 20, 186, MakeAttr(15, 0)},
      {"#HV,10,5,20,4", false, 10, 5, 20, 186, MakeAttr(15, 0)},
      {"#HV,10,5,20,7", false, 10, 5, 20, 179, MakeAttr(15, 0)},
      {"#HV,80,1,25,1,2,6", false, 80, 1, 25, 179, MakeAttr(2, 6)},
      {"#HV,3,20,40,1", false, 3, 20, 25, 179, MakeAttr(15, 0)},
  };
  for (const Case& c : cases) {
    LessonHarness h;
    LessonHarness ref;
    ref.RunText({"#EF,3,5", "#X"});
    h.RunText({"#EF,3,5", c.line, "#X"});
    if (c.horizontal) {
      ExpectArea(h.Screen(), c.from, c.fixed, c.to, c.fixed, c.ch, c.attr, c.line);
      ExpectOutsideUnchanged(h.Screen(), ref.Screen(), c.from, c.fixed, c.to, c.fixed, c.line);
    } else {
      ExpectArea(h.Screen(), c.fixed, c.from, c.fixed, c.to, c.ch, c.attr, c.line);
      ExpectOutsideUnchanged(h.Screen(), ref.Screen(), c.fixed, c.from, c.fixed, c.to, c.line);
    }
    EXPECT_EQ(h.s.TextColour, 3) << c.line;
    EXPECT_EQ(h.s.BackColour, 5) << c.line;
  }
}

TEST(Lines, OffTheScreenDrawNothing) {
  for (const std::string line : {"#HH,1,0,80,2", "#HH,1,26,80,2", "#HV,0,1,25,2", "#HV,81,1,25,2"}) {
    LessonHarness h, ref;
    ref.RunText({"#EF,3,5", "#X"});
    h.RunText({"#EF,3,5", line, "#X"});
    ExpectOutsideUnchanged(h.Screen(), ref.Screen(), 1, 1, 0, 0, line);
  }
}

TEST(Pointer, WritesItsGlyphAtTheCursorAndMovesItOn) {
  struct Case {
    std::string line;
    int col, row;
    uint8_t ch;   // 0: nothing written
    uint8_t attr;
    int cursorCol = 0, cursorRow = 0;  // 0: one column right of (col, row)
  };
  const std::vector<Case> cases = {
      {"#HP,T,R,10,12", 10, 12, 16, MakeAttr(15, 4)},
      {"#HP,T,L,10,12", 10, 12, 17, MakeAttr(15, 4)},
      {"#HP,T,U,10,12", 10, 12, 30, MakeAttr(15, 4)},
      {"#HP,T,D,10,12", 10, 12, 31, MakeAttr(15, 4)},
      {"#HP,A,U,1,1", 1, 1, 24, MakeAttr(15, 4)},
      {"#HP,A,D,1,1", 1, 1, 25, MakeAttr(15, 4)},
      {"#HP,A,R,1,1", 1, 1, 26, MakeAttr(15, 4)},
      {"#HP,A,L,1,1", 1, 1, 27, MakeAttr(15, 4)},
      {"#HP,A,L,40,20,14,1", 40, 20, 27, MakeAttr(14, 1)},
      {"#HP,X,L,40,20", 40, 20, 0, 0},
      {"#HP,A,Q,40,20", 40, 20, 0, 0},
      {"#HP,a,l,40,20", 40, 20, 0, 0},
      // At column 80 the cursor moves on to column 1 of the next row; on
      // the last cell it stays.
      {"#HP,A,R,80,12", 80, 12, 26, MakeAttr(15, 4), 1, 13},
      {"#HP,A,R,80,25", 80, 25, 26, MakeAttr(15, 4), 80, 25},
  };
  for (const Case& c : cases) {
    LessonHarness h, ref;
    ref.RunText({"#EF,3,5", "#X"});
    h.RunText({"#EF,3,5", c.line, "#X"});
    if (c.ch != 0) {
      EXPECT_EQ(h.Screen().At(c.col, c.row).ch, c.ch) << c.line;
      EXPECT_EQ(h.Screen().At(c.col, c.row).attr, c.attr) << c.line;
      EXPECT_EQ(h.tk.CursorColumn(), c.cursorCol ? c.cursorCol : c.col + 1) << c.line;
      EXPECT_EQ(h.tk.CursorRow(), c.cursorRow ? c.cursorRow : c.row) << c.line;
      ExpectOutsideUnchanged(h.Screen(), ref.Screen(), c.col, c.row, c.col, c.row, c.line);
    } else {
      EXPECT_EQ(h.tk.CursorColumn(), c.col) << c.line;
      EXPECT_EQ(h.tk.CursorRow(), c.row) << c.line;
      ExpectOutsideUnchanged(h.Screen(), ref.Screen(), 1, 1, 0, 0, c.line);
    }
    EXPECT_EQ(h.s.TextColour, 3) << c.line;
    EXPECT_EQ(h.s.BackColour, 5) << c.line;
  }
}

TEST(Highlight, RecoloursKeepingTheCharactersAndTheColoursStay) {
  LessonHarness h;
  h.RunText({"#EF,7,0", "#C1,R5", "keep these characters", "#HS,1,5,80,5,0,7", "next line", "#X"});
  EXPECT_EQ(Chars(h.Screen(), 1, 5, 21), "keep these characters");
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(h.Screen().At(c, 5).attr, MakeAttr(0, 7)) << c;
  EXPECT_EQ(h.Screen().At(1, 4).attr, MakeAttr(7, 0));
  // The following text is written black on grey.
  EXPECT_EQ(Chars(h.Screen(), 1, 6, 9), "next line");
  EXPECT_EQ(h.Screen().At(1, 6).attr, MakeAttr(0, 7));
  EXPECT_EQ(h.s.TextColour, 0);
  EXPECT_EQ(h.s.BackColour, 7);

  LessonHarness n;
  n.RunText({"#EF,7,0", "#HS,10,10,12,11", "#HS,78,24,90,30,2,3", "#HS,12,10,10,11,4,4", "#X"});
  ExpectArea(n.Screen(), 10, 10, 12, 11, ' ', MakeAttr(14, 1), "default NormalColours");
  ExpectArea(n.Screen(), 78, 24, 80, 25, ' ', MakeAttr(2, 3), "clipped");
  // The inverted one draws nothing but its colours become current.
  EXPECT_EQ(n.Screen().At(9, 10).attr, MakeAttr(7, 0));
  EXPECT_EQ(n.s.TextColour, 4);
  EXPECT_EQ(n.s.BackColour, 4);
}

// The double-line frame of (x1, y1)-(x2, y2) in `attr`, its inside blank.
void ExpectDoubleBox(const TextScreen& screen, int x1, int y1, int x2, int y2, uint8_t attr,
                     const std::string& context) {
  EXPECT_EQ(screen.At(x1, y1).ch, 201) << context;
  EXPECT_EQ(screen.At(x2, y1).ch, 187) << context;
  EXPECT_EQ(screen.At(x1, y2).ch, 200) << context;
  EXPECT_EQ(screen.At(x2, y2).ch, 188) << context;
  for (int c = x1 + 1; c < x2; ++c) {
    EXPECT_EQ(screen.At(c, y1).ch, 205) << context << " top " << c;
    EXPECT_EQ(screen.At(c, y2).ch, 205) << context << " bottom " << c;
  }
  for (int r = y1 + 1; r < y2; ++r) {
    EXPECT_EQ(screen.At(x1, r).ch, 186) << context << " left " << r;
    EXPECT_EQ(screen.At(x2, r).ch, 186) << context << " right " << r;
  }
  for (int r = y1; r <= y2; ++r)
    for (int c = x1; c <= x2; ++c) EXPECT_EQ(screen.At(c, r).attr, attr) << context;
}

TEST(Box, CentresItsLinesInsideAndGivesTheColoursBack) {
  LessonHarness h;
  h.RunText({"#EF,15,2", "#BN,10,5,70,12,2,0,1,3", "abc", "Hello", "~Rred~W", "after", "#X"});
  const TextScreen& sc = h.Screen();
  // Box frame, lines centred in 58 columns from column 12 (the odd space
  // goes to the left): "abc" at 12 + 28, "Hello" at 12 + 27.
  EXPECT_EQ(sc.At(10, 5).ch, 201);
  EXPECT_EQ(sc.At(70, 12).ch, 188);
  EXPECT_EQ(Chars(sc, 11, 6, 31), std::string(29, ' ') + "ab");
  EXPECT_EQ(Chars(sc, 40, 6, 3), "abc");
  EXPECT_EQ(Chars(sc, 39, 7, 5), "Hello");
  EXPECT_EQ(Chars(sc, 40, 8, 3), "red");
  EXPECT_EQ(sc.At(40, 8).attr, MakeAttr(4, 2));
  EXPECT_EQ(sc.At(40, 6).attr, MakeAttr(15, 2));
  EXPECT_EQ(sc.At(11, 9).attr, MakeAttr(15, 2));
  // The next chapter line starts at column 12 below the last line.
  EXPECT_EQ(Chars(sc, 12, 9, 5), "after");
  EXPECT_EQ(h.s.TextColour, 15);
  EXPECT_EQ(h.s.BackColour, 2);
  for (int c = 11; c < 70; ++c) EXPECT_EQ(sc.At(c, 11).ch, ' ') << c;

  // Colours given: the box and its text in them, the old colours after.
  LessonHarness g;
  g.RunText({"#EF,15,2", "#BN,10,5,70,12,2,0,0,1,14,4", "left", "#X"});
  ExpectDoubleBox(g.Screen(), 10, 5, 70, 12, MakeAttr(14, 4), "#BN with colours");
  EXPECT_EQ(Chars(g.Screen(), 12, 6, 4), "left");
  EXPECT_EQ(g.s.TextColour, 15);
  EXPECT_EQ(g.s.BackColour, 2);
}

TEST(Box, NoLinesDrawsOnlyTheBoxAndGrowTwoOnlyTheLines) {
  LessonHarness h;
  h.RunText({"#EF,7,0", "#BN,10,5,70,12,2,0,1,0", "next", "#X"});
  ExpectDoubleBox(h.Screen(), 10, 5, 70, 12, MakeAttr(7, 0), "lines 0");
  EXPECT_EQ(Chars(h.Screen(), 12, 6, 4), "next");  // ordinary text at the box's margin

  LessonHarness g;
  g.RunText({"#EF,7,0", "#BN,10,5,70,12,2,2,0,2", "one", "two", "#X"});
  EXPECT_EQ(g.Screen().At(10, 5).ch, ' ');
  EXPECT_EQ(g.Screen().At(70, 12).ch, ' ');
  EXPECT_EQ(Chars(g.Screen(), 12, 6, 3), "one");
  EXPECT_EQ(Chars(g.Screen(), 12, 7, 3), "two");
}

TEST(Box, GrowingBoxEndsLikeTheStillOne) {
  LessonHarness still, grown;
  still.RunText({"#EF,7,0", "#BN,10,5,70,12,1,0,1,1", "text", "#X"});
  grown.RunText({"#EF,7,0", "#BN,10,5,70,12,1,1,1,1", "text", "#X"});
  EXPECT_EQ(ScreenDump(grown.Screen()), ScreenDump(still.Screen()));
  EXPECT_TRUE(grown.Screen().Cells() == still.Screen().Cells());
}

TEST(Box, OffTheScreenIsClippedAndInvertedDrawsNoBoxButKeepsItsLines) {
  LessonHarness h;
  h.RunText({"#EF,7,0", "#BN,60,20,95,30,1,0,0,1", "text", "#X"});
  EXPECT_EQ(h.Screen().At(60, 20).ch, 218);
  EXPECT_EQ(h.Screen().At(80, 20).ch, 191);
  EXPECT_EQ(h.Screen().At(80, 25).ch, 217);
  EXPECT_EQ(Chars(h.Screen(), 62, 21, 4), "text");

  // An inverted box draws no box, but its lines are written from x1 + 2,
  // y1 + 1 all the same (uncentred: there is no width to centre in), and
  // the chapter goes on below them. Inverted rows work alike.
  struct Case {
    const char* box;
    int col, row;
  } cases[] = {{"#BN,70,5,10,12,2,0,1,2", 72, 6}, {"#BN,10,12,70,5,2,0,0,2", 12, 13},
               {"#BN,70,12,10,5,2,1,0,2", 72, 13}};
  for (const Case& c : cases) {
    LessonHarness inv;
    inv.RunText({"#EF,7,0", "#C3,R2", c.box, "one", "two", "after", "#X"});
    const std::string screen = ScreenDump(inv.Screen());
    SCOPED_TRACE(std::string(c.box) + "\n" + screen);
    EXPECT_EQ(Chars(inv.Screen(), c.col, c.row, 3), "one");
    EXPECT_EQ(Chars(inv.Screen(), c.col, c.row + 1, 3), "two");
    EXPECT_EQ(Chars(inv.Screen(), c.col, c.row + 2, 5), "after");
    for (uint8_t corner : {201, 187, 200, 188}) EXPECT_EQ(screen.find(static_cast<char>(corner)), std::string::npos);
  }
}

const std::vector<std::string> kPopUpPage = {
    "#HF,1,1,80,25,176,2,6", "#C3,R2", "~Rsome page text", "#BO,10,5,70,12,2,0,1,3",
    "first",                 "second", "third",
};

// Runs the pop-up page, keeping the screen shown at the first delay of the
// wait.
struct PopUpRun {
  LessonHarness h;
  TextScreen during;
  TextScreen before;
  bool seen = false;
  explicit PopUpRun(std::vector<std::string> lines) {
    h.console.onDelay = [this](test::ScriptedConsole&, int) {
      if (!seen) during = h.tk.Screen();
      seen = true;
    };
    LessonHarness ref;
    std::vector<std::string> head(lines.begin(), lines.begin() + 3);
    head.push_back("#X");
    ref.RunText(head);
    before = ref.Screen();
    lines.push_back("after");
    lines.push_back("#X");
    h.RunText(lines);
  }
};

TEST(PopUp, ShowsTheBoxWaitsAMinuteAndRestoresTheScreenExactly) {
  PopUpRun run(kPopUpPage);
  LessonHarness& h = run.h;
  ASSERT_TRUE(run.seen);
  // The box takes the colours current at the command: red text on blue.
  ExpectDoubleBox(run.during, 10, 5, 70, 12, MakeAttr(4, 1), "pop-up shown");
  EXPECT_EQ(Chars(run.during, 39, 6, 5), "first");
  // 599 steps of 100 ms, with nothing pressed.
  EXPECT_EQ(h.console.now, 59900);
  // The screen beneath is back, the next line starts at column 5, row 4.
  TextScreen expected = run.before;
  EXPECT_EQ(Chars(h.Screen(), 5, 4, 5), "after");
  for (int c = 5; c < 10; ++c) expected.Set(c, 4, h.Screen().At(c, 4));
  EXPECT_TRUE(h.Screen().Cells() == expected.Cells()) << ScreenDump(h.Screen());
  EXPECT_EQ(h.s.TextColour, 4);
  EXPECT_EQ(h.s.BackColour, 1);
  EXPECT_EQ(h.tk.OpenWindowCount(), 0);
}

TEST(PopUp, TypedAheadKeysDoNotEndTheWaitButAKeyPressedDuringItDoes) {
  {
    LessonHarness h;
    h.console.keys.push_back('x');
    h.console.keys.push_back(key::Enter);
    h.RunText({"#BO,10,5,70,12,2,0,0,0", "#X"});
    EXPECT_EQ(h.console.now, 59900);
    EXPECT_TRUE(h.console.keys.empty());
  }
  {
    LessonHarness h;
    h.KeyAt(5050, 'k');
    h.RunText({"#BO,10,5,70,12,2,0,0,0", "#X"});
    EXPECT_EQ(h.console.now, 5100);
    EXPECT_TRUE(h.console.keys.empty()) << "the key that ended the wait is consumed";
    EXPECT_EQ(h.tk.OpenWindowCount(), 0);
  }
}

TEST(PopUp, ShadowOnlyWhenThereIsAColumnToTheLeft) {
  // Style 7 is the double frame with a shadow one column left and one row
  // below.
  PopUpRun shadowed({"#HF,1,1,80,25,176,2,6", "#C3,R2", "x", "#BO,10,5,70,12,7,0,0,0"});
  ExpectDoubleBox(shadowed.during, 10, 5, 70, 12, MakeAttr(14, 1), "style 7");
  EXPECT_NE(shadowed.during.At(9, 13), shadowed.before.At(9, 13)) << "no shadow below left";
  EXPECT_NE(shadowed.during.At(9, 6), shadowed.before.At(9, 6)) << "no shadow on the left";
  EXPECT_EQ(shadowed.during.At(71, 6), shadowed.before.At(71, 6));

  // At column 1 the style number is the border character itself.
  PopUpRun edge({"#HF,1,1,80,25,176,2,6", "#C3,R2", "x", "#BO,1,5,40,12,7,0,0,0"});
  EXPECT_EQ(edge.during.At(1, 5).ch, 7);
  EXPECT_EQ(edge.during.At(40, 12).ch, 7);
  EXPECT_EQ(edge.during.At(20, 5).ch, 7);
  EXPECT_EQ(edge.during.At(20, 8).ch, ' ');
  for (int c = 1; c <= 41; ++c)
    EXPECT_EQ(edge.during.At(c, 13), edge.before.At(c, 13)) << "shadow at " << c;
  EXPECT_EQ(edge.during.At(41, 6), edge.before.At(41, 6));
  EXPECT_EQ(edge.h.tk.OpenWindowCount(), 0);
}

TEST(PopUp, GrowTwoWritesTheLinesWithoutAWindowAndStillWaits) {
  LessonHarness h;
  h.RunText({"#EF,7,0", "#BO,10,5,70,12,2,2,0,1", "stays", "#X"});
  EXPECT_EQ(h.console.now, 59900);
  EXPECT_EQ(Chars(h.Screen(), 12, 6, 5), "stays");
  EXPECT_EQ(h.Screen().At(10, 5).ch, ' ');
  EXPECT_EQ(h.tk.OpenWindowCount(), 0);
}

// With no box to draw, a pop-up still writes its lines where the box would
// be, waits, and closes (closing no window: it opened none).
TEST(PopUp, InvertedDrawsNoBoxButShowsItsLinesAndWaits) {
  LessonHarness h;
  std::string shownDuring;
  h.console.onDelay = [&](test::ScriptedConsole&, int) {
    if (shownDuring.empty()) shownDuring = ScreenDump(h.tk.Screen());
  };
  h.RunText({"#EF,7,0", "#BO,70,5,10,12,2,0,0,1", "shown", "#X"});
  EXPECT_EQ(h.console.now, 59900);
  EXPECT_EQ(Chars(h.Screen(), 72, 6, 5), "shown") << shownDuring;
  EXPECT_NE(shownDuring.find("shown"), std::string::npos) << shownDuring;
  EXPECT_EQ(h.tk.OpenWindowCount(), 0);
}

}  // namespace
}  // namespace quill
