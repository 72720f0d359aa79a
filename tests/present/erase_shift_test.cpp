// "#E" erasing and "#S" shifting, saved screens, copies and moves, run
// through the dispatcher: cells, colours, the cursor and the clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/lesson_harness.h"

namespace quill {
namespace {

using test::Chars;
using test::LessonHarness;
using test::ScreenDump;

// A page of known text: rows 1..25 each hold "rNN" and then the alphabet
// shifted by the row, in 2 on 6, the cursor at column 7, row 9.
const std::vector<std::string> kPattern = [] {
  // The page is cleared to 2 on 6 and the cursor put home first, so the 25 lines that follow fill
  // the screen from its top row.
  std::vector<std::string> lines = {"#EF,2,6", "#C1,R1"};
  for (int r = 1; r <= 25; ++r) {
    // The label takes four columns and the letters 76, which fills the 80 columns exactly. Column
    // c of row r holds 'A' + (c - 5 + r) % 26 from column 5 on, so neighbouring columns and
    // neighbouring rows differ and a shift by one cell shows up.
    std::string text = (r < 10 ? "r0" : "r") + std::to_string(r) + " ";
    for (int i = 0; i < 76; ++i) text.push_back(static_cast<char>('A' + (i + r) % 26));
    lines.push_back(text.substr(0, 80));
  }
  // Parks the cursor away from the corner and from the places the erase cases move it to, so a
  // test can tell a cursor left alone from one that was moved.
  lines.push_back("#C7,R9");
  return lines;
}();

// Takes head by value, so the shared kPattern is copied and stays as it was for the next case.
// "#X" has to come last, after the commands under test.
std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  head.push_back("#X");
  return head;
}

// Plays the pattern alone in a harness of its own to get the expected screen. The screen is
// returned by value and so outlives that harness.
TextScreen PatternScreen() {
  LessonHarness ref;
  ref.RunText(With(kPattern, {}));
  return ref.Screen();
}

// Bounds are inclusive and count from 1. Both the space and the exact colours must match. An empty
// rectangle gives true without looking at a cell, so callers with nothing to check must not read a
// success as proof.
bool IsBlankIn(const TextScreen& sc, int x1, int y1, int x2, int y2, uint8_t attr) {
  for (int r = y1; r <= y2; ++r)
    for (int c = x1; c <= x2; ++c)
      if (sc.At(c, r).ch != ' ' || sc.At(c, r).attr != attr) return false;
  return true;
}

// Compares whole cells, character and colours, but not the cursor. Passing 1,1,0,0 makes the
// excluded rectangle empty, so nothing is skipped and the full screens are compared; tests use
// this for commands that must change nothing.
bool SameOutside(const TextScreen& a, const TextScreen& b, int x1, int y1, int x2, int y2) {
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) {
      if (c >= x1 && c <= x2 && r >= y1 && r <= y2) continue;
      if (!(a.At(c, r) == b.At(c, r))) return false;
    }
  return true;
}

TEST(Erase, ClearsItsAreaInThePairOrNormalColoursAndMovesTheCursor) {
  struct Case {
    std::string line;
    int x1, y1, x2, y2;  // area cleared; x2 < x1 for none
    uint8_t attr;
    int col, row;        // cursor afterwards
    uint8_t fg, bg;      // colours afterwards
  };
  // The pattern leaves 2 on 6 current, so 14 on 1 in the cases without a pair proves that an erase
  // falls back to the normal colours and not to the current ones. Corners beyond the screen are
  // cut: 70,20 to 100,40 clears up to 80,25.
  const std::vector<Case> cases = {
      {"#EF", 1, 1, 80, 25, MakeAttr(14, 1), 1, 1, 14, 1},
      {"#EF,15,1", 1, 1, 80, 25, MakeAttr(15, 1), 1, 1, 15, 1},
      {"#EW", 1, 4, 80, 25, MakeAttr(14, 1), 1, 4, 14, 1},
      {"#EW,0,7", 1, 4, 80, 25, MakeAttr(0, 7), 1, 4, 0, 7},
      {"#ES,10,5,20,8", 10, 5, 20, 8, MakeAttr(14, 1), 10, 5, 14, 1},
      {"#ES,10,5,20,8,4,3", 10, 5, 20, 8, MakeAttr(4, 3), 10, 5, 4, 3},
      {"#ES,70,20,100,40", 70, 20, 80, 25, MakeAttr(14, 1), 70, 20, 14, 1},
      // Inverted: nothing cleared, the cursor stays, the colours are taken.
      {"#ES,20,5,10,8,4,3", 1, 1, 0, 0, 0, 7, 9, 4, 3},
      {"#ES,90,5,95,8", 1, 1, 0, 0, 0, 7, 9, 14, 1},
  };
  const TextScreen pattern = PatternScreen();
  for (const Case& c : cases) {
    LessonHarness h;
    h.RunText(With(kPattern, {c.line}));
    // Cases with nothing cleared have x2 = 0, and their attr of 0 is a filler that must not be
    // compared. The check below then covers the whole screen.
    if (c.x1 <= c.x2) {
      EXPECT_TRUE(IsBlankIn(h.Screen(), c.x1, c.y1, c.x2, c.y2, c.attr))
          << c.line << "\n" << ScreenDump(h.Screen());
    }
    EXPECT_TRUE(SameOutside(h.Screen(), pattern, c.x1, c.y1, c.x2, c.y2))
        << c.line << "\n" << ScreenDump(h.Screen());
    EXPECT_EQ(h.tk.CursorColumn(), c.col) << c.line;
    EXPECT_EQ(h.tk.CursorRow(), c.row) << c.line;
    EXPECT_EQ(h.s.TextColour, c.fg) << c.line;
    EXPECT_EQ(h.s.BackColour, c.bg) << c.line;
  }
}

// No cursor command stands between the two lines: "hello" lands at column 1, row 1 because the
// erase itself moved the cursor there.
TEST(Erase, TextAfterAnEraseContinuesInItsColours) {
  LessonHarness h;
  h.RunText({"#EF,15,1", "hello", "#X"});
  EXPECT_EQ(Chars(h.Screen(), 1, 1, 5), "hello");
  EXPECT_EQ(h.Screen().At(1, 1).attr, MakeAttr(15, 1));
}

// The comma after the row number decides. "#EL,5" blanks in the current 2 on 6, "#EL,5," has an
// empty pair and takes 15 on 0, and "#EL,5,4,3" takes 4 on 3. A row of 0, 26 or none blanks
// nothing and leaves the colours as they were.
TEST(EraseRow, ACommaBringsColoursWithIt) {
  struct Case {
    std::string line;
    int row;  // 0: nothing blanked
    uint8_t attr;
    uint8_t fg, bg;  // colours afterwards
  };
  // The pattern leaves 2 on 6 current.
  const std::vector<Case> cases = {
      {"#EL,5", 5, MakeAttr(2, 6), 2, 6},
      {"#EL,5,", 5, MakeAttr(15, 0), 15, 0},
      {"#EL,5,4,3", 5, MakeAttr(4, 3), 4, 3},
      {"#EL,25", 25, MakeAttr(2, 6), 2, 6},
      {"#EL,26", 0, 0, 2, 6},
      {"#EL,0", 0, 0, 2, 6},
      {"#EL", 0, 0, 2, 6},
      {"#EL,", 0, 0, 2, 6},
  };
  const TextScreen pattern = PatternScreen();
  for (const Case& c : cases) {
    LessonHarness h;
    h.RunText(With(kPattern, {c.line}));
    if (c.row > 0) {
      EXPECT_TRUE(IsBlankIn(h.Screen(), 1, c.row, 80, c.row, c.attr)) << c.line;
      EXPECT_TRUE(SameOutside(h.Screen(), pattern, 1, c.row, 80, c.row)) << c.line;
    } else {
      EXPECT_TRUE(SameOutside(h.Screen(), pattern, 1, 1, 0, 0)) << c.line;
    }
    // Unlike the area erases, a row erase leaves the cursor at 7,9 whichever row it blanks.
    EXPECT_EQ(h.tk.CursorColumn(), 7) << c.line;
    EXPECT_EQ(h.tk.CursorRow(), 9) << c.line;
    EXPECT_EQ(h.s.TextColour, c.fg) << c.line;
    EXPECT_EQ(h.s.BackColour, c.bg) << c.line;
  }
}

// The pause lengths the run asked for, other than the ones of the pattern.
std::vector<int64_t> Delays(const LessonHarness& h) { return h.console.delays; }

// A left pass also pulls in the column just right of the rectangle, here 21. In row 5, column 13
// holds 'N' and column 10 holds 'K'; after three passes the 'N' stands in column 10.
TEST(Shift, LeftPassesMoveTheStripOneColumnPerStep) {
  const TextScreen pattern = PatternScreen();
  LessonHarness h;
  h.RunText(With(kPattern, {"#SS,L,10,5,20,5,3"}));
  const TextScreen& sc = h.Screen();
  // Columns 13..21 end in 10..18; 19..21 are blank, keeping their colours.
  EXPECT_EQ(Chars(sc, 10, 5, 9), Chars(pattern, 13, 5, 9));
  EXPECT_EQ(Chars(sc, 19, 5, 3), "   ");
  EXPECT_EQ(sc.At(19, 5).attr, pattern.At(19, 5).attr);
  // The excluded area ends at 21 and not at 20, because the column beyond the rectangle is emptied
  // too.
  EXPECT_TRUE(SameOutside(sc, pattern, 10, 5, 21, 5)) << ScreenDump(sc);
  // Three passes of 11 steps of 5 ms.
  EXPECT_EQ(Delays(h), std::vector<int64_t>(33, 5));
  // 33 steps of 5 ms make 165, which also shows that playing the pattern takes no time on the
  // virtual clock.
  EXPECT_EQ(h.console.now, 165);
}

TEST(Shift, EveryDirectionOnePass) {
  // The checks below capture this screen by reference, so it must be declared before the cases and
  // outlive them.
  const TextScreen p = PatternScreen();
  struct Case {
    std::string line;
    std::vector<int64_t> delays;
    // Checks the result against the pattern.
    std::function<void(const TextScreen&, const std::string&)> check;
  };
  // The directions are not symmetric. Left and up reach one column or row past the rectangle,
  // while right and down stop one short of its far edge. Columns 10 to 20 thus take 11 steps of 5
  // ms to the left but 9 to the right. Up and down pause 500 ms once per pass, however many rows
  // move.
  const std::vector<Case> cases = {
      {"#SS,R,10,5,20,5,1", std::vector<int64_t>(9, 5),
       [&](const TextScreen& sc, const std::string& ctx) {
         // Columns 10..18 move to 11..19; column 10 blank; 20 untouched.
         EXPECT_EQ(Chars(sc, 11, 5, 9), Chars(p, 10, 5, 9)) << ctx;
         EXPECT_EQ(sc.At(10, 5).ch, ' ') << ctx;
         EXPECT_EQ(sc.At(10, 5).attr, p.At(10, 5).attr) << ctx;
         EXPECT_TRUE(SameOutside(sc, p, 10, 5, 19, 5)) << ctx;
       }},
      {"#SS,U,1,5,10,8,1", {500},
       [&](const TextScreen& sc, const std::string& ctx) {
         // Rows 6..9 move to 5..8 over columns 1..10; row 9 blank there.
         for (int r = 5; r <= 8; ++r) EXPECT_EQ(Chars(sc, 1, r, 10), Chars(p, 1, r + 1, 10)) << ctx;
         // Row 9 lies below the given rows 5 to 8, yet the upward pass takes it in and leaves it
         // blank.
         EXPECT_TRUE(IsBlankIn(sc, 1, 9, 10, 9, p.At(1, 9).attr)) << ctx;
         EXPECT_TRUE(SameOutside(sc, p, 1, 5, 10, 9)) << ctx;
       }},
      {"#SS,D,1,5,10,8,1", {500},
       [&](const TextScreen& sc, const std::string& ctx) {
         // Rows 5..6 move to 6..7; row 5 blank; row 8 untouched.
         EXPECT_EQ(Chars(sc, 1, 6, 10), Chars(p, 1, 5, 10)) << ctx;
         EXPECT_EQ(Chars(sc, 1, 7, 10), Chars(p, 1, 6, 10)) << ctx;
         EXPECT_TRUE(IsBlankIn(sc, 1, 5, 10, 5, p.At(1, 5).attr)) << ctx;
         // The changed area ends at row 7, so this also proves that row 8, the last one given,
         // keeps its text.
         EXPECT_TRUE(SameOutside(sc, p, 1, 5, 10, 7)) << ctx;
       }},
      // At the screen's edge the column beyond counts as blank.
      {"#SS,L,75,1,80,2,1", std::vector<int64_t>(6, 5),
       [&](const TextScreen& sc, const std::string& ctx) {
         EXPECT_EQ(Chars(sc, 75, 1, 6), Chars(p, 76, 1, 5) + " ") << ctx;
         EXPECT_EQ(Chars(sc, 75, 2, 6), Chars(p, 76, 2, 5) + " ") << ctx;
         EXPECT_TRUE(SameOutside(sc, p, 75, 1, 80, 2)) << ctx;
       }},
      {"#SS,L,80,3,80,3,2", {5, 5},
       [&](const TextScreen& sc, const std::string& ctx) {
         // The first pass already blanks this single column. The second finds nothing more to move
         // but still takes its 5 ms step.
         EXPECT_EQ(sc.At(80, 3).ch, ' ') << ctx;
         EXPECT_EQ(sc.At(80, 3).attr, p.At(80, 3).attr) << ctx;
         EXPECT_TRUE(SameOutside(sc, p, 80, 3, 80, 3)) << ctx;
       }},
      {"#SS,U,5,25,9,25,1", {500},
       [&](const TextScreen& sc, const std::string& ctx) {
         EXPECT_TRUE(IsBlankIn(sc, 5, 25, 9, 25, p.At(5, 25).attr)) << ctx;
         EXPECT_TRUE(SameOutside(sc, p, 5, 25, 9, 25)) << ctx;
       }},
      {"#SS,U,1,24,80,25,1", {500},
       [&](const TextScreen& sc, const std::string& ctx) {
         EXPECT_EQ(Chars(sc, 1, 24, 80), Chars(p, 1, 25, 80)) << ctx;
         EXPECT_EQ(Chars(sc, 1, 25, 80), std::string(80, ' ')) << ctx;
       }},
      // Empty ranges change nothing; the row passes still pause.
      {"#SS,L,20,5,10,5,3", {},
       [&](const TextScreen& sc, const std::string& ctx) {
         EXPECT_TRUE(SameOutside(sc, p, 1, 1, 0, 0)) << ctx;
       }},
      {"#SS,R,10,5,11,5,2", {},
       [&](const TextScreen& sc, const std::string& ctx) {
         // A right pass over two columns has 11 - 10 - 1 = 0 steps, so neither a cell nor the
         // clock moves.
         EXPECT_TRUE(SameOutside(sc, p, 1, 1, 0, 0)) << ctx;
       }},
      {"#SS,U,1,9,10,5,2", {500, 500},
       [&](const TextScreen& sc, const std::string& ctx) {
         EXPECT_TRUE(SameOutside(sc, p, 1, 1, 0, 0)) << ctx;
       }},
      {"#SS,D,1,5,10,6,1", {500},
       [&](const TextScreen& sc, const std::string& ctx) {
         // Two rows leave a downward pass nothing to move, but its 500 ms pause is still expected.
         EXPECT_TRUE(SameOutside(sc, p, 1, 1, 0, 0)) << ctx;
       }},
      {"#SS,L,10,5,20,5,0", {},
       [&](const TextScreen& sc, const std::string& ctx) {
         EXPECT_TRUE(SameOutside(sc, p, 1, 1, 0, 0)) << ctx;
       }},
      {"#SS,X,10,5,20,5,3", {},
       [&](const TextScreen& sc, const std::string& ctx) {
         EXPECT_TRUE(SameOutside(sc, p, 1, 1, 0, 0)) << ctx;
       }},
  };
  for (const Case& c : cases) {
    LessonHarness h;
    h.RunText(With(kPattern, {c.line}));
    c.check(h.Screen(), c.line);
    EXPECT_EQ(Delays(h), c.delays) << c.line;
  }
}

// A slide's steps: the screen at every pause, and the pauses.
struct SlideRun {
  // The pause hook keeps a pointer to this object, so a SlideRun must stay where it was
  // constructed; the tests build it as a local and never copy it.
  LessonHarness h;
  std::vector<TextScreen> atPause;
  TextScreen saved;
  CursorState savedCursor;
  explicit SlideRun(const std::string& restore) {
    // Must be set before the run starts. It copies the screen at each pause, which freezes a
    // slide's intermediate steps before the next one overwrites them.
    h.console.onDelay = [this](test::ScriptedConsole&, int) { atPause.push_back(h.tk.Screen()); };
    // Between saving and restoring, the screen is cleared to 7 on 0 and the cursor moved to 30,20.
    // Cells and a cursor that came from the slot can then be told from those left by the page.
    h.RunText(With(kPattern, {"#SK,S,1", "#EF,7,0", "#C30,R20", restore}));
    // The expected screen comes from a second run of the pattern, independent of what the slot
    // holds.
    LessonHarness ref;
    ref.RunText(With(kPattern, {}));
    saved = ref.Screen();
    savedCursor = ref.Screen().Cursor();
  }
};

TEST(SavedScreens, ComeBackAtOnceOrSlidingInEachDirection) {
  struct Case {
    std::string line;
    int pauses;  // of 50 ms
  };
  // Sliding down or up pauses once per screen row, 25 times. Left and right expect no pause at
  // all, so for them the final screen is what gets checked.
  for (const Case& c : std::vector<Case>{{"#SK,R,N,1", 0},
                                         {"#SK,R,L,1", 0},
                                         {"#SK,R,R,1", 0},
                                         {"#SK,R,D,1", 25},
                                         {"#SK,R,U,1", 25}}) {
    SlideRun run(c.line);
    EXPECT_TRUE(run.h.Screen().Cells() == run.saved.Cells())
        << c.line << "\n" << ScreenDump(run.h.Screen());
    // A whole restore brings back the saved cursor, 7,9, in place of the 30,20 set after the save.
    EXPECT_EQ(run.h.Screen().Cursor().col, run.savedCursor.col) << c.line;
    EXPECT_EQ(run.h.Screen().Cursor().row, run.savedCursor.row) << c.line;
    EXPECT_EQ(run.h.console.delays, std::vector<int64_t>(c.pauses, 50)) << c.line;
  }
}

TEST(SavedScreens, SlidingDownAndUpShowTheEdgeRowsFirst) {
  {
    // Down: step 1 shows saved row 25 at screen row 1.
    SlideRun run("#SK,R,D,1");
    // Asserted rather than expected, since the lines below index into the recorded steps.
    ASSERT_EQ(run.atPause.size(), 25u);
    EXPECT_EQ(Chars(run.atPause[0], 1, 1, 80), Chars(run.saved, 1, 25, 80));
    EXPECT_EQ(Chars(run.atPause[0], 1, 2, 80), std::string(80, ' '));
    // After step n, screen row 1 shows saved row 26 - n: index 9 is step 10, hence row 16.
    EXPECT_EQ(Chars(run.atPause[9], 1, 1, 80), Chars(run.saved, 1, 16, 80));
  }
  {
    // Up: step 1 shows saved row 1 at screen row 25.
    SlideRun run("#SK,R,U,1");
    ASSERT_EQ(run.atPause.size(), 25u);
    EXPECT_EQ(Chars(run.atPause[0], 1, 25, 80), Chars(run.saved, 1, 1, 80));
    // The rest of the saved screen has not arrived yet, so the row above is still blank from the
    // clearing.
    EXPECT_EQ(Chars(run.atPause[0], 1, 24, 80), std::string(80, ' '));
  }
}

TEST(SavedScreens, PartsComeBackInTheirRectangleOrAtAnotherPlace) {
  const TextScreen p = PatternScreen();
  {
    // At once, with its top-left corner at (30, 15).
    SlideRun run("#SK,P,N,1,10,5,20,8,30,15");
    // The part is 11 columns by 4 rows, so it lands on columns 30 to 40, rows 15 to 18.
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(Chars(run.h.Screen(), 30, 15 + r, 11), Chars(p, 10, 5 + r, 11)) << r;
    EXPECT_EQ(run.h.Screen().At(29, 15).ch, ' ');
    // The part's original place stays blank: with a target given, nothing is drawn at the old
    // position.
    EXPECT_EQ(run.h.Screen().At(10, 5).ch, ' ');
    EXPECT_TRUE(run.h.console.delays.empty());
  }
  for (const std::string way : {"L", "R", "D", "U"}) {
    SlideRun run("#SK,P," + way + ",1,10,5,20,8");
    const std::string ctx = "way " + way;
    for (int r = 5; r <= 8; ++r) EXPECT_EQ(Chars(run.h.Screen(), 10, r, 11), Chars(p, 10, r, 11)) << ctx;
    EXPECT_TRUE(IsBlankIn(run.h.Screen(), 1, 1, 9, 25, MakeAttr(7, 0))) << ctx;
    EXPECT_TRUE(IsBlankIn(run.h.Screen(), 21, 1, 80, 25, MakeAttr(7, 0))) << ctx;
    // The cursor stays where the page left it.
    EXPECT_EQ(run.h.tk.CursorColumn(), 30) << ctx;
    EXPECT_EQ(run.h.tk.CursorRow(), 20) << ctx;
    // Vertical ways pause once per row of the part, 8 - 5 + 1 = 4 times, not once per screen row.
    const bool rows = way == "D" || way == "U";
    EXPECT_EQ(run.h.console.delays, std::vector<int64_t>(rows ? 4 : 0, 50)) << ctx;
  }
}

TEST(SavedScreens, EmptyOrBadSlotsChangeNothing) {
  // Each line runs after the pattern alone, with no save before it, so the slots it names hold
  // nothing.
  const std::vector<std::string> lines = {"#SK,R,N,2", "#SK,R,D,2", "#SK,P,N,2,1,1,80,25,1,1",
                                          "#SK,S,0",   "#SK,S,11",  "#SK,R,N,11",
                                          "#SK,D,3",   "#SK,R,Q,1", "#SK,X,1"};
  const TextScreen p = PatternScreen();
  for (const std::string& line : lines) {
    LessonHarness h;
    h.RunText(With(kPattern, {line}));
    EXPECT_TRUE(h.Screen().Cells() == p.Cells()) << line;
    // A slide from an empty slot must skip its pauses as well, not just its drawing.
    EXPECT_TRUE(h.console.delays.empty()) << line;
  }
}

// The D in "#SK,D,10" releases a slot, whereas the D in "#SK,R,D,1" is the downward way. The
// restore after the release must cope with the emptied slot.
TEST(SavedScreens, SlotTenIsFreedByRelease) {
  LessonHarness h;
  h.RunText({"#SK,S,10", "#X"});
  EXPECT_TRUE(h.tk.SlotInUse(10));
  LessonHarness f;
  f.RunText({"#SK,S,10", "#SK,D,10", "#SK,R,N,10", "#X"});
  EXPECT_FALSE(f.tk.SlotInUse(10));
}

TEST(CopyAndMove, CopyKeepsTheSourceMoveBlanksItsCharacters) {
  const TextScreen p = PatternScreen();
  {
    LessonHarness h;
    h.RunText(With(kPattern, {"#SM,C,1,1,10,2,40,12"}));
    EXPECT_EQ(Chars(h.Screen(), 40, 12, 10), Chars(p, 1, 1, 10));
    EXPECT_EQ(Chars(h.Screen(), 40, 13, 10), Chars(p, 1, 2, 10));
    // The ten columns end at 40 + 9 = 49. The source lies outside this area, so the check also
    // proves that the copy left it intact.
    EXPECT_TRUE(SameOutside(h.Screen(), p, 40, 12, 49, 13));
  }
  {
    LessonHarness h;
    // The source is first recoloured to 4 on 3; otherwise its colours could not be told from the 2
    // on 6 already at the target.
    h.RunText(With(kPattern, {"#HS,1,1,10,2,4,3", "#SM,D,1,1,10,2,40,12"}));
    EXPECT_EQ(Chars(h.Screen(), 40, 12, 10), Chars(p, 1, 1, 10));
    EXPECT_EQ(h.Screen().At(40, 12).attr, MakeAttr(4, 3));
    // The source keeps its colours but loses its characters.
    EXPECT_TRUE(IsBlankIn(h.Screen(), 1, 1, 10, 2, MakeAttr(4, 3)));
  }
  {
    // Off the screen: what would land beyond it is dropped.
    LessonHarness h;
    h.RunText(With(kPattern, {"#SM,C,1,1,10,1,75,25"}));
    // The ten characters would reach column 84, so the first six fit and the last four are dropped
    // without wrapping to another row.
    EXPECT_EQ(Chars(h.Screen(), 75, 25, 6), Chars(p, 1, 1, 6));
    EXPECT_TRUE(SameOutside(h.Screen(), p, 75, 25, 80, 25));
  }
  {
    LessonHarness h;
    // An inverted source and an unknown letter share one run, and neither may change a cell.
    h.RunText(With(kPattern, {"#SM,C,10,5,1,8,40,12", "#SM,X,1,1,10,2,40,12"}));
    EXPECT_TRUE(h.Screen().Cells() == p.Cells());
  }
}

}  // namespace
}  // namespace quill
