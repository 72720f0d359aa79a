// The text renderer on a real toolkit and a fake console: cells, colours,
// cursor, hyperwords and the timing of the typing effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/state.h"
#include "present/text.h"
#include "support/lesson_fixture.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

class TextRender : public test::LessonFixture {
 protected:
  // Renders one line from the cursor, as the line dispatcher would.
  void Render(const std::string& line) {
    s.CursorX = static_cast<uint8_t>(tk.CursorColumn());
    s.CursorY = static_cast<uint8_t>(tk.CursorRow());
    s.CurrentLine = line;
    RenderTextLine(s);
  }
};

struct MarkupCase {
  std::string line;
  uint8_t fg, bg;                 // colours before the line
  std::string shown;              // row 1 from column 1
  std::vector<int> attrs;         // attribute of each shown character
  uint8_t fgAfter, bgAfter;
  int messageAttrAfter;
};

std::ostream& operator<<(std::ostream& os, const MarkupCase& c) {
  return os << '"' << c.line << "\" from " << int(c.fg) << " on " << int(c.bg);
}

class Markup : public TextRender, public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(Markup, WritesTextInItsColours) {
  const MarkupCase& c = GetParam();
  SetColours(s, c.fg, c.bg);
  Render(c.line);
  EXPECT_EQ(Row(1, 1, static_cast<int>(c.shown.size()) + 1), c.shown + " ");
  for (size_t i = 0; i < c.attrs.size(); ++i)
    EXPECT_EQ(Attr(static_cast<int>(i) + 1, 1), c.attrs[i]) << "column " << i + 1;
  EXPECT_EQ(s.TextColour, c.fgAfter);
  EXPECT_EQ(s.BackColour, c.bgAfter);
  EXPECT_EQ(tk.MessageAttr(), c.messageAttrAfter);
  EXPECT_TRUE(s.CurrentLine.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Markup,
    ::testing::Values(
        MarkupCase{"~Rred~N normal", 7, 0, "red normal",
                   {0x04, 0x04, 0x04, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E}, 14, 1, 0x1E},
        // Bright twice on grey over black is 23: grey on blue on the screen,
        // grey with blink in the message colours.
        MarkupCase{"~I~Ix", 7, 0, "x", {0x17}, 23, 0, 0x87},
        MarkupCase{"~F~Fx", 7, 0, "x", {0x07}, 7, 0, 0x07},
        MarkupCase{"~Fx", 7, 0, "x", {0x87}, 135, 0, 0x87},
        MarkupCase{"~xA", 2, 0, "A", {0x02}, 2, 0, 0x02},
        MarkupCase{"~ A", 2, 0, "A", {0x02}, 2, 0, 0x02},
        MarkupCase{"100~~", 7, 0, "100~", {7, 7, 7, 7}, 7, 0, 0x07},
        MarkupCase{"ab~", 7, 0, "ab~", {7, 7, 7}, 7, 0, 0x07},
        MarkupCase{"~b~Cx~zy", 7, 0, "xy", {0x13, 0x03}, 3, 0, 0x03},
        MarkupCase{"~H~Zx", 7, 0, "x", {0x10}, 0, 1, 0x10},
        MarkupCase{"~W~Yx~G~y", 0, 7, "x", {0x76}, 2, 6, 0x62},
        // Effect codes write nothing and leave the colours alone.
        MarkupCase{"~k~sa", 5, 2, "a", {0x25}, 5, 2, 0x25}));

TEST_F(TextRender, LineEndsOneRowLowerAtItsStartColumn) {
  tk.MoveCursor(10, 5);
  Render("first");
  EXPECT_EQ(tk.CursorColumn(), 10);
  EXPECT_EQ(tk.CursorRow(), 6);
  Render("second");
  EXPECT_EQ(Row(5, 10, 5), "first");
  EXPECT_EQ(Row(6, 10, 6), "second");
  EXPECT_EQ(tk.CursorColumn(), 10);
  EXPECT_EQ(tk.CursorRow(), 7);
}

TEST_F(TextRender, ColoursCarryOverToTheNextLine) {
  Render("~G~ga");
  Render("b");
  EXPECT_EQ(Attr(1, 2), 0x22);
}

TEST_F(TextRender, TextPastTheRightEdgeContinuesOnTheNextRow) {
  tk.MoveCursor(78, 3);
  Render("abcde");
  EXPECT_EQ(Row(3, 78, 3), "abc");
  EXPECT_EQ(Row(4, 1, 2), "de");
}

// Text that runs past the last cell of the screen goes on writing that
// cell, each character over the one before, as character-by-character
// output does; a run that wraps from one row to the next loses nothing.
TEST_F(TextRender, TextAtTheEndOfTheScreenOverwritesTheLastCell) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
  struct Case {
    int col, row;
    std::string line;
    int checkCol, checkRow;
    std::string shown;      // from (checkCol, checkRow) to the end of the screen
    int lastAttr;           // of the last cell
  };
  const std::vector<Case> cases = {
      {77, 25, "abcdefg", 77, 25, "abcg", 0x07},
      {79, 25, "ab~Rcdefg", 79, 25, "ag", 0x04},
      {80, 25, "xyz", 80, 25, "z", 0x07},
      {1, 25, hundred, 1, 25, hundred.substr(0, 79) + "9", 0x07},
      {41, 24, hundred, 41, 24, hundred.substr(0, 40) + hundred.substr(40, 60) + std::string(20, ' '),
       0x07},
      {78, 25, "|word|s", 78, 25, "wos", 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " from column " + std::to_string(c.col) + ", row " + std::to_string(c.row));
    SetColours(s, 7, 0);
    tk.ClearScreen();
    tk.MoveCursor(c.col, c.row);
    Render(c.line);
    std::string shown;
    for (int pos = (c.checkRow - 1) * kScreenCols + c.checkCol - 1; pos < kScreenCells; ++pos)
      shown += static_cast<char>(tk.Screen().At(pos % kScreenCols + 1, pos / kScreenCols + 1).ch);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Attr(kScreenCols, kScreenRows), c.lastAttr);
    EXPECT_EQ(tk.CursorColumn(), c.col) << "the next line starts below the start column";
    EXPECT_EQ(tk.CursorRow(), kScreenRows);
  }
}

TEST_F(TextRender, HyperwordIsShownUnlitAndRecorded) {
  SetColours(s, 14, 1);
  tk.MoveCursor(3, 7);
  Render("See |Glossary| here");
  EXPECT_EQ(Row(7, 3, 17), "See Glossary here");
  EXPECT_EQ(Attr(6, 7), 0x1E);
  for (int col = 7; col < 15; ++col) EXPECT_EQ(Attr(col, 7), 0x70) << col;
  EXPECT_EQ(Attr(15, 7), 0x1E);
  ASSERT_EQ(s.HyperwordCount, 1);
  EXPECT_EQ(s.HyperwordTable[1].col, 7);
  EXPECT_EQ(s.HyperwordTable[1].row, 7);
  EXPECT_EQ(s.HyperwordTable[1].word, "Glossary");
  EXPECT_EQ(s.TextColour, 14);
  EXPECT_EQ(s.BackColour, 1);
}

struct HyperCase {
  std::string line;
  std::string shown;
  int count;
  std::string word;  // the last entry's word
};

std::ostream& operator<<(std::ostream& os, const HyperCase& c) { return os << '"' << c.line << '"'; }

class Hyperwords : public TextRender, public ::testing::WithParamInterface<HyperCase> {};

TEST_P(Hyperwords, WordEndsWhereItShould) {
  const HyperCase& c = GetParam();
  Render(c.line);
  EXPECT_EQ(Row(1, 1, static_cast<int>(c.shown.size()) + 1), c.shown + " ");
  ASSERT_EQ(s.HyperwordCount, c.count);
  if (c.count > 0) {
    EXPECT_EQ(s.HyperwordTable[c.count].word, c.word);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Hyperwords,
    ::testing::Values(
        // No closing bar: the word runs to the end of the line.
        HyperCase{"a |open to the end", "a open to the end", 1, "open to the end"},
        // The first character after the bar belongs to the word, even a bar.
        HyperCase{"||x| y", "|x y", 1, "|x"},
        // A bar that ends the line opens no word.
        HyperCase{"x|", "x", 0, ""},
        HyperCase{"|a||b|", "ab", 2, "b"},
        // Markup inside a hyperword is shown as it stands.
        HyperCase{"|~Rx|", "~Rx", 1, "~Rx"},
        // Shown whole, recorded with its first 30 characters.
        HyperCase{"|abcdefghijklmnopqrstuvwxyz0123456789|",
                  "abcdefghijklmnopqrstuvwxyz0123456789", 1,
                  "abcdefghijklmnopqrstuvwxyz0123"}));

TEST_F(TextRender, EleventhHyperwordOverwritesTheTenth) {
  for (int i = 1; i <= 11; ++i) {
    tk.MoveCursor(1, i);
    Render("|w" + std::to_string(i) + "|");
  }
  ASSERT_EQ(s.HyperwordCount, 10);
  EXPECT_EQ(s.HyperwordTable[9].word, "w9");
  EXPECT_EQ(s.HyperwordTable[10].word, "w11");
  EXPECT_EQ(s.HyperwordTable[10].row, 11);
}

TEST_F(TextRender, ClickTypingClicksAfterEveryCharacter) {
  Render("~Kab~k");
  EXPECT_EQ(Row(1, 1, 3), "ab ");
  EXPECT_EQ(console.delays, (std::vector<int64_t>{1, 30, 1, 30}));
  ASSERT_EQ(console.tones.size(), 4u);
  EXPECT_EQ(console.tones[0].hz, 100);
  EXPECT_EQ(console.tones[0].t, 0);
  EXPECT_EQ(console.tones[1].hz, 0);
  EXPECT_EQ(console.tones[1].t, 1);
  EXPECT_EQ(console.tones[2].hz, 100);
  EXPECT_EQ(console.tones[2].t, 31);
  EXPECT_EQ(console.now, 62);
  EXPECT_FALSE(s.ClickTyping);
}

TEST_F(TextRender, SlowTypingPausesAfterEveryCharacter) {
  Render("~Sabc~s.");
  EXPECT_EQ(console.delays, (std::vector<int64_t>{100, 100, 100}));
  EXPECT_TRUE(console.tones.empty());
  EXPECT_EQ(Row(1, 1, 4), "abc.");
}

TEST_F(TextRender, TypingEffectsCarryOverAndClickWins) {
  Render("~S~K");
  Render("a");
  EXPECT_EQ(console.delays, (std::vector<int64_t>{1, 30}));
  // A written tilde is typed like any character; a hyperword is not.
  console.delays.clear();
  Render("~~|hw|");
  EXPECT_EQ(console.delays, (std::vector<int64_t>{1, 30}));
}

TEST_F(TextRender, FrontConsumingEntryPointsLeaveTheRest) {
  s.CurrentLine = "Rrest";
  ApplyMarkupCode(s);
  EXPECT_EQ(s.CurrentLine, "rest");
  EXPECT_EQ(s.TextColour, 4);
  s.CurrentLine = "word| tail";
  MarkHyperword(s);
  EXPECT_EQ(s.CurrentLine, " tail");
  EXPECT_EQ(s.HyperwordTable[1].word, "word");
}

}  // namespace
}  // namespace quill
