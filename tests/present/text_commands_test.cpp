// The argument readers, centring, and the "#C", "#R" and "#T" commands.
#include <gtest/gtest.h>

#include <string>

#include "state/state.h"
#include "present/text.h"
#include "support/lesson_fixture.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

class TextCommands : public test::LessonFixture {};

struct PairCase {
  std::string line;
  int first, second;
  std::string rest;
};
std::ostream& operator<<(std::ostream& os, const PairCase& c) { return os << '"' << c.line << '"'; }

class NumberPair : public TextCommands, public ::testing::WithParamInterface<PairCase> {};

TEST_P(NumberPair, TakesTwoNumbersFromTheFront) {
  const PairCase& c = GetParam();
  s.CurrentLine = c.line;
  ReadNumberPair(s);
  EXPECT_EQ(s.PairFirst, c.first);
  EXPECT_EQ(s.PairSecond, c.second);
  EXPECT_EQ(s.CurrentLine, c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberPair,
    ::testing::Values(PairCase{"10,20,30,40", 10, 20, "30,40"},
                      PairCase{"10,20", 10, 20, ""},
                      // With no comma the first number is empty text and the
                      // whole line is the second.
                      PairCase{"5", 0, 5, ""},
                      PairCase{"300,-1,x", 44, 255, "x"},
                      PairCase{"a,b,", 0, 0, ""},
                      PairCase{",7", 0, 7, ""},
                      PairCase{"  12,-3", 12, 253, ""},
                      PairCase{"", 0, 0, ""},
                      // More than 20 characters: only the first 20 count.
                      PairCase{"000000000000000000012345,1", 1, 1, ""}));

TEST_F(TextCommands, ReadNumberTakesOneField) {
  s.CurrentLine = "300,rest";
  ReadNumber(s);
  EXPECT_EQ(s.SingleNumber, 44);
  EXPECT_EQ(s.CurrentLine, "rest");
  s.CurrentLine = "-1";
  ReadNumber(s);
  EXPECT_EQ(s.SingleNumber, 255);
  EXPECT_EQ(s.CurrentLine, "");
}

TEST_F(TextCommands, ReadColourPairUsesTheDefaultsOnlyForAnEmptyLine) {
  s.CurrentLine = "";
  ReadColourPair(s, 15, 4);
  EXPECT_EQ(s.TextColour, 15);
  EXPECT_EQ(s.BackColour, 4);
  EXPECT_EQ(tk.MessageAttr(), 0x4F);
  s.CurrentLine = "2,3";
  ReadColourPair(s, 15, 4);
  EXPECT_EQ(s.TextColour, 2);
  EXPECT_EQ(s.BackColour, 3);
}

TEST_F(TextCommands, MessageColoursFoldHighNumbers) {
  // A background of 9 is taken modulo 8; a foreground of 20 is 4 with blink.
  SetColours(s, 20, 9);
  EXPECT_EQ(tk.MessageAttr(), 0x94);
  EXPECT_EQ(s.TextColour, 20);
  EXPECT_EQ(s.BackColour, 9);
}

struct CentreCase {
  std::string line;
  int width;
  std::string centred;
};
std::ostream& operator<<(std::ostream& os, const CentreCase& c) {
  return os << '"' << c.line << "\" in " << c.width;
}

class Centre : public TextCommands, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(Centre, PadsToTheVisibleWidth) {
  const CentreCase& c = GetParam();
  s.CurrentLine = c.line;
  CentreLine(s, static_cast<uint8_t>(c.width));
  EXPECT_EQ(s.CurrentLine, c.centred);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Centre,
    ::testing::Values(CentreCase{"ab", 6, "  ab  "},
                      // The odd space goes to the left.
                      CentreCase{"abc", 6, "  abc "},
                      // "~" codes do not count as visible.
                      CentreCase{"~Rab", 6, "  ~Rab  "},
                      CentreCase{"abcdefgh", 5, "abcde"},
                      CentreCase{"", 3, "   "},
                      // The line never grows past 120 characters.
                      CentreCase{std::string(116, 'x'), 126,
                                 "  " + std::string(116, 'x') + "  "}));

TEST_F(TextCommands, VisibleLengthDiscountsEveryTilde) {
  s.CurrentLine = "100~~";
  EXPECT_EQ(VisibleLength(s), 1);
  s.CurrentLine = "~";
  EXPECT_EQ(VisibleLength(s), 255);
}

struct CursorCase {
  std::string args;
  int col, row;
};
std::ostream& operator<<(std::ostream& os, const CursorCase& c) { return os << "#C" << c.args; }

class PlaceCursorCases : public TextCommands, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(PlaceCursorCases, MovesTheCursor) {
  const CursorCase& c = GetParam();
  tk.MoveCursor(3, 9);
  s.CursorX = 3;
  s.CursorY = 9;
  s.CurrentLine = c.args;
  PlaceCursor(s);
  EXPECT_EQ(s.CursorX, c.col);
  EXPECT_EQ(s.CursorY, c.row);
  EXPECT_EQ(tk.CursorColumn(), c.col);
  EXPECT_EQ(tk.CursorRow(), c.row);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceCursorCases,
                         ::testing::Values(CursorCase{"10,R5", 10, 5},
                                           CursorCase{"10;R5", 10, 5},
                                           // The character before the R is
                                           // taken as the separator.
                                           CursorCase{"10R5", 1, 5},
                                           // Without an R the row stays.
                                           CursorCase{"10", 10, 9},
                                           CursorCase{"40,R20", 40, 20}));

TEST_F(TextCommands, PlaceCursorKeepsAColumnOfZeroInTheState) {
  s.CurrentLine = "x,Ry";
  PlaceCursor(s);
  EXPECT_EQ(s.CursorX, 0);
  EXPECT_EQ(s.CursorY, 0);
  // The toolkit keeps the cursor on the screen.
  EXPECT_EQ(tk.CursorColumn(), 1);
  EXPECT_EQ(tk.CursorRow(), 1);
}

TEST_F(TextCommands, PlaceRowKeepsTheColumn) {
  s.CursorX = 12;
  s.CurrentLine = "7";
  PlaceRow(s);
  EXPECT_EQ(tk.CursorColumn(), 12);
  EXPECT_EQ(tk.CursorRow(), 7);
}

TEST_F(TextCommands, TitleBarInWhiteOnRed) {
  SetColours(s, 14, 1);
  s.CurrentLine = "Welcome";
  ShowTitleBar(s);
  // Frame in white on black, the title centred in 78 columns from column 2.
  EXPECT_EQ(tk.Screen().At(1, 1).ch, 201);
  EXPECT_EQ(tk.Screen().At(80, 3).ch, 188);
  EXPECT_EQ(Attr(1, 1), 0x0F);
  EXPECT_EQ(Row(2, 2, 78), std::string(36, ' ') + "Welcome" + std::string(35, ' '));
  EXPECT_EQ(Attr(38, 2), 0x4F);
  EXPECT_EQ(Attr(2, 2), 0x4F);
  EXPECT_EQ(s.TitleText, "Welcome");
  EXPECT_EQ(s.TextColour, 14);
  EXPECT_EQ(s.BackColour, 1);
  EXPECT_EQ(tk.MessageAttr(), 0x1E);
  EXPECT_EQ(tk.CursorColumn(), 1);
  EXPECT_EQ(tk.CursorRow(), 4);
  EXPECT_EQ(s.CursorX, 1);
  EXPECT_EQ(s.CursorY, 4);
}

TEST_F(TextCommands, TitleBarVariants) {
  s.CurrentLine = "First";
  ShowTitleBar(s);

  s.CurrentLine = "14,1,Menu";
  ShowTitleBar(s);
  EXPECT_NE(Row(2).find("Menu"), std::string::npos);
  EXPECT_EQ(Attr(2, 2), 0x1E);
  EXPECT_EQ(s.TitleText, "Menu");
  EXPECT_EQ(s.TextColour, 7);

  // Alone: the last title again, white on red.
  s.CurrentLine = "";
  ShowTitleBar(s);
  EXPECT_NE(Row(2).find("Menu"), std::string::npos);
  EXPECT_EQ(Attr(2, 2), 0x4F);

  // "Welcome" and " friends" are read as colours, both 0; nothing is left,
  // so the last title shows, black on black.
  s.CurrentLine = "Welcome, friends";
  ShowTitleBar(s);
  EXPECT_NE(Row(2).find("Menu"), std::string::npos);
  EXPECT_EQ(Attr(2, 2), 0x00);
  EXPECT_EQ(s.TitleText, "Menu");
  EXPECT_EQ(s.TextColour, 7);
  EXPECT_EQ(s.BackColour, 0);
}

TEST_F(TextCommands, TitleMarkupIsShownButNotCounted) {
  s.CurrentLine = "~Rab";
  ShowTitleBar(s);
  // Visible length 2: 38 spaces each side, the codes written as they stand.
  EXPECT_EQ(Row(2, 2, 78), std::string(38, ' ') + "~Rab" + std::string(36, ' '));
}

TEST_F(TextCommands, LongTitleIsCutTo78) {
  s.CurrentLine = std::string(90, 'T');
  ShowTitleBar(s);
  EXPECT_EQ(Row(2, 2, 78), std::string(78, 'T'));
  EXPECT_EQ(tk.Screen().At(80, 2).ch, 186);
}

}  // namespace
}  // namespace quill
