// The "#A" pages played by the real player on the headless host: each page
// checked in its snapshot, cell by cell where it matters.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screens/drawings.h"
#include "screens/glyphs.h"
#include "support/headless_run.h"
#include "toolkit/cp437.h"

namespace quill::test {
namespace {

// A chapter played after a title bar, its page held by a pause during which
// the snapshot is taken; then the lesson ends.
struct Page {
  explicit Page(const std::string& chapter) {
    auto dir = MakeLessonDir({{"$yk.chp", "#TTitle bar\n" + chapter + "\n#D5\n#X\n"}});
    run = RunHeadless(dir, "wait 2000\nsnap page\nEnter\nEnter\n");
    auto snaps = run.Snaps("page");
    EXPECT_EQ(snaps.size(), 1u);
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    if (snaps.empty()) return;
    snap = snaps[0];
    for (int r = 1; r <= 25; ++r) {
      std::optional<std::string> bytes = Utf8ToCp437(RowText(snap, r));
      EXPECT_TRUE(bytes.has_value());
      rows[r] = bytes.value_or(std::string(80, '?'));
    }
  }
  // Code page 437 characters of columns [col, col + len) of a row.
  std::string Chars(int col, int row, int len) const { return rows[row].substr(col - 1, len); }
  int Attr(int col, int row) const { return CellAttr(snap, col, row); }
  // True when every cell of the rectangle has the attribute.
  bool AreaAttr(int x1, int y1, int x2, int y2, int attr) const {
    for (int r = y1; r <= y2; ++r)
      for (int c = x1; c <= x2; ++c)
        if (Attr(c, r) != attr) return false;
    return true;
  }
  bool AreaBlank(int x1, int y1, int x2, int y2) const {
    for (int r = y1; r <= y2; ++r)
      if (Chars(x1, r, x2 - x1 + 1) != std::string(x2 - x1 + 1, ' ')) return false;
    return true;
  }
  // Where `text` stands on the screen as (col, row); none when nowhere.
  std::optional<std::pair<int, int>> Find(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      size_t at = rows[r].find(text);
      if (at != std::string::npos) return std::make_pair(static_cast<int>(at) + 1, r);
    }
    return std::nullopt;
  }
  std::string Dump() const { return snap.is_null() ? "" : ScreenText(snap); }

  HeadlessRun run;
  nlohmann::json snap;
  std::string rows[26];
};

std::string Lines(const std::string& stem, int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += stem + (i < 10 ? "0" : "") + std::to_string(i) + "\n";
  return out;
}

void ExpectTitleBarKept(const Page& p) {
  EXPECT_EQ(p.Chars(1, 1, 2), "\xC9\xCD");
  EXPECT_NE(p.rows[2].find("Title bar"), std::string::npos) << p.Dump();
  EXPECT_EQ(p.Chars(80, 3, 1), "\xBC");
}

void ExpectDrawing(const Page& p, const Drawing& d, int col, int row, int attr) {
  for (size_t i = 0; i < d.size(); ++i) {
    const int r = row + static_cast<int>(i);
    EXPECT_EQ(p.Chars(col, r, static_cast<int>(d[i].size())), d[i]) << "row " << r << "\n" << p.Dump();
    EXPECT_TRUE(p.AreaAttr(col, r, col + static_cast<int>(d[i].size()) - 1, r, attr)) << "row " << r;
  }
}

void ExpectDoubleFrame(const Page& p, int x1, int y1, int x2, int y2, int attr) {
  EXPECT_EQ(p.Chars(x1, y1, 1), "\xC9");
  EXPECT_EQ(p.Chars(x2, y1, 1), "\xBB");
  EXPECT_EQ(p.Chars(x1, y2, 1), "\xC8");
  EXPECT_EQ(p.Chars(x2, y2, 1), "\xBC");
  EXPECT_EQ(p.Chars(x1 + 1, y1, x2 - x1 - 1), std::string(x2 - x1 - 1, '\xCD'));
  EXPECT_EQ(p.Chars(x1 + 1, y2, x2 - x1 - 1), std::string(x2 - x1 - 1, '\xCD'));
  for (int r = y1 + 1; r < y2; ++r) {
    EXPECT_EQ(p.Chars(x1, r, 1), "\xBA");
    EXPECT_EQ(p.Chars(x2, r, 1), "\xBA");
  }
  EXPECT_TRUE(p.AreaAttr(x1, y1, x2, y1, attr));
  EXPECT_TRUE(p.AreaAttr(x1, y2, x2, y2, attr));
  EXPECT_EQ(p.Attr(x1, (y1 + y2) / 2), attr);
  EXPECT_EQ(p.Attr(x2, (y1 + y2) / 2), attr);
}

TEST(Pictures, ReminderPageCentresThreeLinesBesideTheFigure) {
  Page p("#AR,1,3\nRemember\n~Rred~N words\nthird line\nafter");
  ExpectTitleBarKept(p);
  // Rows 4 to 25 cleared in 15 on 0; the figure in those colours.
  EXPECT_TRUE(p.AreaBlank(1, 4, 80, 9));
  EXPECT_TRUE(p.AreaAttr(1, 4, 80, 9, 0x0F));
  EXPECT_TRUE(p.AreaBlank(1, 21, 80, 25));
  EXPECT_TRUE(p.AreaAttr(1, 21, 80, 25, 0x0F));
  ExpectDrawing(p, RememberFigure(), 12, 15, 0x0F);
  ExpectDoubleFrame(p, 25, 10, 65, 20, 0x2F);
  EXPECT_EQ(p.Attr(26, 11), 0x0F);  // the frame is not filled
  EXPECT_EQ(p.Chars(7, 14, 10), " REMEMBER ");
  EXPECT_TRUE(p.AreaAttr(7, 14, 16, 14, 0x4F));

  // Rows 14 to 16, each centred in 36 columns from column 27, the odd blank
  // on the left; markup works and carries over to the next line.
  EXPECT_EQ(p.Chars(27, 14, 36), std::string(14, ' ') + "Remember" + std::string(14, ' '));
  EXPECT_EQ(p.Chars(27, 15, 36), std::string(14, ' ') + "red words" + std::string(13, ' '));
  EXPECT_EQ(p.Chars(27, 16, 36), std::string(13, ' ') + "third line" + std::string(13, ' '));
  EXPECT_EQ(p.Attr(27, 14), 0x0F);
  EXPECT_EQ(p.Attr(41, 15), 0x04);
  EXPECT_EQ(p.Attr(45, 15), 0x1E);
  EXPECT_EQ(p.Attr(40, 16), 0x1E);
  // The next line starts at column 27 of the row below, in NormalColours.
  EXPECT_EQ(p.Chars(27, 17, 5), "after");
  EXPECT_EQ(p.Attr(27, 17), 0x1E);
}

TEST(Pictures, ReminderWithoutTheCentreFlagStartsLinesAtColumn27) {
  for (const char* flag : {"0", "2"}) {
    SCOPED_TRACE(flag);
    Page p(std::string("#AR,") + flag + ",2\nab\ncd\nafter");
    EXPECT_EQ(p.Chars(27, 14, 3), "ab ");
    EXPECT_EQ(p.Chars(27, 15, 3), "cd ");
    EXPECT_EQ(p.Chars(27, 16, 5), "after");
  }
}

TEST(Pictures, RobotNoteDrawsTheRobotAndAFilledGrowingBox) {
  Page p("#AH,1,2\nfirst\nsecond\nafter");
  ExpectTitleBarKept(p);
  ExpectDrawing(p, RobotPicture(), 5, 4, 0x0E);
  ExpectDoubleFrame(p, 36, 6, 78, 21, 0x30);
  EXPECT_TRUE(p.AreaAttr(37, 7, 77, 12, 0x30));  // filled
  EXPECT_TRUE(p.AreaAttr(79, 4, 80, 25, 0x0E));
  EXPECT_TRUE(p.AreaBlank(1, 23, 80, 25));
  EXPECT_EQ(p.Attr(38, 13), 0x30);  // the text colours

  // Fourteen lines fill the box from row 7 to row 20, centred in 38 from 38.
  Page full("#AH,1,14\n" + Lines("line", 14) + "after");
  EXPECT_EQ(full.Chars(38, 7, 38), std::string(16, ' ') + "line01" + std::string(16, ' '));
  EXPECT_EQ(full.Chars(38, 20, 38), std::string(16, ' ') + "line14" + std::string(16, ' '));
  EXPECT_EQ(full.Find("after"), std::make_pair(38, 21));
}

TEST(Pictures, PointerNoteDrawsTheHandAndItsFrame) {
  Page p("#AP,1,2\nfirst\nsecond\nafter");
  ExpectTitleBarKept(p);
  ExpectDrawing(p, PointingHand(), 1, 13, 0x0F);
  ExpectDoubleFrame(p, 26, 8, 76, 22, 0x1E);
  EXPECT_EQ(p.Attr(27, 9), 0x0F);  // not filled
  EXPECT_TRUE(p.AreaAttr(1, 4, 25, 12, 0x0F));
  EXPECT_TRUE(p.AreaAttr(1, 23, 80, 25, 0x0F));
  EXPECT_EQ(p.Find("first"), std::make_pair(50, 14));
  EXPECT_EQ(p.Attr(50, 14), 0x0F);

  // With 14 lines the first stands on the frame's top border, row 8.
  Page full("#AP,1,14\n" + Lines("line", 14) + "after");
  EXPECT_EQ(full.Chars(28, 8, 48), std::string(21, ' ') + "line01" + std::string(21, ' '));
  EXPECT_EQ(full.Find("line14"), std::make_pair(49, 21));
}

TEST(Pictures, FramedNoteInTheOrnamentFrame) {
  Page empty("#AL,0");
  ExpectTitleBarKept(empty);
  ExpectDrawing(empty, OrnamentFrame(), 2, 9, 0x0E);
  EXPECT_TRUE(empty.AreaAttr(1, 4, 80, 25, 0x0E));
  EXPECT_TRUE(empty.AreaBlank(1, 4, 80, 8));
  EXPECT_TRUE(empty.AreaBlank(1, 18, 80, 25));

  // Seven lines: rows 10 to 16, each centred in 42 columns from column 18.
  Page p("#AL,7\n" + Lines("line", 7) + "after");
  for (int i = 1; i <= 7; ++i)
    EXPECT_EQ(p.Chars(18, 9 + i, 42), std::string(18, ' ') + "line0" + std::to_string(i) + std::string(18, ' '));
  EXPECT_EQ(p.Chars(2, 12, 16), OrnamentFrame()[3].substr(0, 16));
  EXPECT_EQ(p.Find("after"), std::make_pair(18, 17));
}

TEST(Pictures, FramedNoteTakesItsColours) {
  Page withPair("#AL,1,15,4\nred page\nafter");
  EXPECT_TRUE(withPair.AreaAttr(1, 4, 80, 12, 0x4F));
  EXPECT_TRUE(withPair.AreaAttr(1, 15, 80, 25, 0x4F));
  EXPECT_EQ(withPair.Attr(18, 14), 0x1E);  // "after", in NormalColours
  EXPECT_EQ(withPair.Attr(38, 13), 0x4F);
  // One number is the background, on black.
  Page single("#AL,1,3\nx\nafter");
  EXPECT_TRUE(single.AreaAttr(1, 4, 80, 8, 0x30));
}

// The first text row by each note's formula, for several line counts.
TEST(Pictures, FirstTextRowFollowsEachNotesFormula) {
  struct Case {
    const char* command;  // with the count appended
    int n, firstRow, column, attr;
  };
  const Case cases[] = {
      {"#AR,0,", 1, 15, 27, 0x0F},  {"#AR,0,", 2, 14, 27, 0x0F},  {"#AR,0,", 9, 11, 27, 0x0F},
      {"#AR,0,", 10, 10, 27, 0x0F}, {"#AR,0,", 11, 10, 27, 0x0F}, {"#AH,0,", 1, 13, 38, 0x30},
      {"#AH,0,", 3, 12, 38, 0x30},  {"#AH,0,", 15, 6, 38, 0x30},  {"#AP,0,", 1, 15, 28, 0x0F},
      {"#AP,0,", 4, 13, 28, 0x0F},  {"#AP,0,", 13, 9, 28, 0x0F},  {"#AL,", 1, 13, 18, 0x0E},
      {"#AL,", 2, 12, 18, 0x0E},    {"#AL,", 8, 9, 18, 0x0E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + std::to_string(c.n));
    Page p(c.command + std::to_string(c.n) + "\n" + Lines("line", c.n) + "after");
    const bool centred = std::string(c.command) == "#AL,";
    const int col = centred ? c.column + 18 : c.column;
    EXPECT_EQ(p.Find("line01"), std::make_pair(col, c.firstRow)) << p.Dump();
    EXPECT_EQ(p.Attr(col, c.firstRow), c.attr);
    const std::string last = "line" + std::string(c.n < 10 ? "0" : "") + std::to_string(c.n);
    EXPECT_EQ(p.Find(last), std::make_pair(col, c.firstRow + c.n - 1));
    EXPECT_EQ(p.Find("after"), std::make_pair(c.column, c.firstRow + c.n));
    EXPECT_EQ(p.Attr(c.column, c.firstRow + c.n), 0x1E);
  }
}

TEST(Pictures, NoteLinesOffTheScreenAreReadAndNotDrawn) {
  // 30 lines from row 0: the first and the last four fall off the screen;
  // the others run over the title bar and down to row 25.
  Page tall("#AR,0,30\n" + Lines("line", 30) + "after");
  EXPECT_FALSE(tall.Find("line01"));
  EXPECT_EQ(tall.Find("line02"), std::make_pair(27, 1));
  EXPECT_EQ(tall.Find("line25"), std::make_pair(27, 24));
  for (int i = 27; i <= 30; ++i) EXPECT_FALSE(tall.Find("line" + std::to_string(i)));
  // The lesson goes on; the cursor stays on the screen, on its last row.
  EXPECT_EQ(tall.Chars(27, 25, 5), "after");

  // 255 lines from row 142 (the formula modulo 256): none is drawn, all are
  // read, and none wraps back onto the screen.
  Page huge("#AH,1,255\n" + Lines("line", 255) + "after");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(huge.rows[r].find("line"), std::string::npos) << huge.Dump();
  EXPECT_TRUE(huge.AreaBlank(37, 7, 77, 20));
  EXPECT_EQ(huge.Find("after"), std::make_pair(38, 25));
}

TEST(Pictures, SmallPictureWithColoursAndCaption) {
  Page p("#EF\n#AC,10,5,15,2,Hello\nafter");
  ExpectDrawing(p, SmallPicture(), 10, 5, 0x2F);
  // A caption of five: row 4 from column 10 + 3 - 2.
  EXPECT_EQ(p.Chars(10, 4, 7), " Hello ");
  EXPECT_EQ(p.Attr(11, 4), 0x2F);
  EXPECT_EQ(p.Find("after"), std::make_pair(10, 11));
  EXPECT_EQ(p.Attr(10, 11), 0x1E);

  Page marked("#EF\n#AC,10,5,15,2,~RX~N\nafter");
  EXPECT_EQ(marked.Find("X"), std::make_pair(13, 4));
  EXPECT_EQ(marked.Attr(13, 4), 0x24);
}

TEST(Pictures, SmallPictureColourReading) {
  struct Case {
    const char* args;
    int attr;
  };
  // No colours: 15 on 0. One number: the background on black. A caption with
  // one number or none is read as a colour and lost.
  const Case cases[] = {{"10,5", 0x0F}, {"10,5,7", 0x70}, {"10,5,3,Hello", 0x03}, {"10,5,Hello", 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Page p(std::string("#EF\n#AC,") + c.args + "\nafter");
    ExpectDrawing(p, SmallPicture(), 10, 5, c.attr);
    EXPECT_TRUE(p.AreaBlank(1, 4, 80, 4));
    EXPECT_FALSE(p.Find("Hello"));
    EXPECT_EQ(p.Find("after"), std::make_pair(10, 11));
  }
}

TEST(Pictures, SmallPictureRowsOffTheScreenAreNotDrawn) {
  // From row 23 the last two rows fall below the screen: nothing scrolls.
  Page low("#EF\n#C1,R1\ntop\n#AC,10,23,15,2,Cap\nafter");
  EXPECT_EQ(low.Find("top"), std::make_pair(1, 1));
  EXPECT_EQ(low.Chars(10, 23, 5), SmallPicture()[0]);
  EXPECT_EQ(low.Chars(10, 24, 5), SmallPicture()[1]);
  EXPECT_EQ(low.Find("Cap"), std::make_pair(12, 22));
  EXPECT_EQ(low.Find("after"), std::make_pair(10, 25));
  // From row 254 the rows never come back at the top of the screen; a column
  // off the screen draws nothing either.
  for (const char* args : {"10,254,15,2,Cap", "0,5,15,2", "90,5,15,2"}) {
    SCOPED_TRACE(args);
    Page off(std::string("#EF\n#AC,") + args);
    EXPECT_TRUE(off.AreaBlank(1, 1, 80, 25)) << off.Dump();
  }
}

// Checks one big-letter line against the glyphs: `text` centred, its glyph
// rows from row origin + 1, full blocks in `attr`, the rest blank.
void ExpectBigLine(const Page& p, const std::string& text, int origin, int attr) {
  const int count = static_cast<int>(std::min<size_t>(text.size(), 10));
  const int left = (80 - 8 * count) / 2;
  for (int r = 0; r < 8; ++r) {
    const int row = origin + 1 + r;
    for (int col = 1; col <= 80; ++col) {
      const int i = (col - left - 2) / 8;
      const int c = (col - left - 2) % 8;
      bool set = false;
      if (col >= left + 2 && i < count)
        set = BigGlyph(static_cast<uint8_t>(text[i]))[r] & (0x80 >> c);
      EXPECT_EQ(p.Chars(col, row, 1), set ? "\xDB" : " ") << "column " << col << ", row " << row;
      if (set) {
        EXPECT_EQ(p.Attr(col, row), attr);
      }
    }
  }
}

TEST(Pictures, BigLettersOneLineCentred) {
  Page p("#AB,1,12,1\nI");
  ExpectTitleBarKept(p);
  ExpectBigLine(p, "I", 9, 0x1C);
  EXPECT_TRUE(p.AreaAttr(1, 4, 80, 9, 0x1C));
  EXPECT_TRUE(p.AreaBlank(1, 4, 80, 9));
  EXPECT_TRUE(p.AreaBlank(1, 18, 80, 25));
  // The one-character "I" stands in columns 38 to 45.
  for (int r = 10; r <= 17; ++r) {
    EXPECT_TRUE(p.AreaBlank(1, r, 37, r));
    EXPECT_TRUE(p.AreaBlank(46, r, 80, r));
  }
}

TEST(Pictures, BigLettersCutAtTenAndDrawMarkupAsCharacters) {
  Page twelve("#AB,1\nABCDEFGHIJKL");
  ExpectBigLine(twelve, "ABCDEFGHIJ", 9, 0x0E);
  Page markup("#AB,1\n~R|x|");
  ExpectBigLine(markup, "~R|x|", 9, 0x0E);
  // Accented letters have glyphs of their own.
  Page accents("#AB,1\n\x90T\x90");
  ExpectBigLine(accents, "\x90T\x90", 9, 0x0E);
  EXPECT_NE(BigGlyph(0x90), BigGlyph('E'));
}

TEST(Pictures, BigLettersTwoAndThreeLines) {
  Page two("#AB,2\nAB\nCD");
  ExpectTitleBarKept(two);
  ExpectBigLine(two, "AB", 5, 0x0E);
  ExpectBigLine(two, "CD", 15, 0x0E);
  EXPECT_TRUE(two.AreaBlank(1, 24, 80, 25));

  // Three lines clear the whole screen, title bar included, in the text
  // colours, and fill rows 1 to 24.
  Page three("#AB,3,15,1\nAB\nCD\nEF");
  ExpectBigLine(three, "AB", 0, 0x1F);
  ExpectBigLine(three, "CD", 8, 0x1F);
  ExpectBigLine(three, "EF", 16, 0x1F);
  EXPECT_TRUE(three.AreaAttr(1, 1, 80, 25, 0x1F));
  EXPECT_TRUE(three.AreaBlank(1, 25, 80, 25));
}

TEST(Pictures, BigLettersDrawAtMostThreeLines) {
  // The fourth line stays in the chapter and is an ordinary text line,
  // written where the clear left the cursor.
  Page p("#AB,4\nAB\nCD\nEF\nplain");
  ExpectBigLine(p, "EF", 16, 0x0E);
  EXPECT_EQ(p.Find("plain"), std::make_pair(1, 1));
  EXPECT_EQ(p.Attr(1, 1), 0x1E);
}

TEST(Pictures, BigLettersWithNoLinesDoNothing) {
  Page p("#C5,R6\nbefore\n#AB,0\nnext");
  ExpectTitleBarKept(p);
  EXPECT_EQ(p.Find("before"), std::make_pair(5, 6));
  EXPECT_EQ(p.Find("next"), std::make_pair(5, 7));
  EXPECT_TRUE(p.AreaAttr(1, 8, 80, 25, 0x07));
}

TEST(Pictures, UnknownAndLowerCaseSubLettersOnlyResetTheColours) {
  for (const char* letter : {"r", "X"}) {
    SCOPED_TRACE(letter);
    Page p(std::string("#C5,R6\n~Rred\n#A") + letter + ",1,2\nfirst\nsecond");
    ExpectTitleBarKept(p);
    EXPECT_EQ(p.Attr(5, 6), 0x04);
    // The two lines are ordinary text, in NormalColours.
    EXPECT_EQ(p.Find("first"), std::make_pair(5, 7));
    EXPECT_EQ(p.Find("second"), std::make_pair(5, 8));
    EXPECT_EQ(p.Attr(5, 7), 0x1E);
    EXPECT_TRUE(p.AreaAttr(1, 9, 80, 25, 0x07));
  }
}

TEST(Pictures, ArgumentReading) {
  struct Case {
    const char* command;
    std::pair<int, int> first;  // where "l1" stands
    bool page;                  // the reminder page was drawn
  };
  const Case cases[] = {
      // No numbers: no text; the lines are then ordinary text at the cursor.
      {"#AR", {27, 15}, true},
      // Without the comma after the letter the first number goes with it.
      {"#AR1,3", {27, 14}, true},
      // A trailing blank makes the count 0; a bad flag counts as 0.
      {"#AR,1,3 ", {27, 15}, true},
      {"#AR,x,3", {27, 14}, true},
      // "#AB2": the letter stays in front and the count reads 0.
      {"#AB2", {1, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Page p(std::string(c.command) + "\nl1\nl2\nl3\nafter");
    EXPECT_EQ(p.Find("l1"), c.first) << p.Dump();
    EXPECT_EQ(p.Chars(7, 14, 10) == " REMEMBER ", c.page);
  }
  // An L note without numbers: no text, default colours.
  Page framed("#AL\nl1");
  EXPECT_EQ(framed.Chars(2, 9, 77), OrnamentFrame()[0]);
  EXPECT_EQ(framed.Attr(2, 9), 0x0E);
  EXPECT_EQ(framed.Find("l1"), std::make_pair(18, 13));
  EXPECT_EQ(framed.Attr(18, 13), 0x1E);
}

}  // namespace
}  // namespace quill::test
