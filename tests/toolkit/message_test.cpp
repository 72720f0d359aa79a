// Plain message output in its window, and the console line input.
#include <gtest/gtest.h>

#include "toolkit/screen_text.h"

namespace quill::test {
namespace {

class MessageTest : public ::testing::Test {
 protected:
  FakeConsole con;
  Toolkit tk{con};
  void SetUp() override { tk.InitScreen(); }
  const TextScreen& S() { return tk.Screen(); }
  void Keys(std::initializer_list<FakeKey> ks) { con.keys.insert(con.keys.end(), ks); }
};

TEST_F(MessageTest, MessageColoursFollowTheColourRule) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  };
  const Case cases[] = {{14, 1, 0x1E}, {15, 0, 0x0F}, {16, 1, 0x90}, {31, 9, 0x9F},
                        {143, 2, 0xAF}, {200, 7, 0xF8}, {7, 12, 0x47}, {0, 8, 0x00}};
  for (const Case& c : cases) {
    tk.SetMessageColours(c.fg, c.bg);
    EXPECT_EQ(tk.MessageAttr(), c.attr) << "fg " << c.fg << " bg " << c.bg;
  }
}

TEST_F(MessageTest, LineEndsGoToColumnOneOfTheNextRow) {
  tk.SetMessageColours(14, 1);
  tk.MoveCursor(30, 3);
  tk.MessageWrite("Hello\r\nWorld\nX");
  EXPECT_EQ(RowText(S(), 3, 30, 34), "Hello");
  EXPECT_EQ(S().At(30, 3).attr, 0x1E);
  EXPECT_EQ(RowText(S(), 4, 1, 5), "World");
  EXPECT_EQ(S().At(1, 5).ch, 'X');
  EXPECT_EQ(tk.CursorColumn(), 2);
  EXPECT_EQ(tk.CursorRow(), 5);
  // A lone CR returns to the start of the row.
  tk.MessageWrite("abc\rZ");
  EXPECT_EQ(RowText(S(), 5, 1, 4), "Zabc");
  tk.MessageWriteLine("!");
  EXPECT_EQ(tk.CursorColumn(), 1);
  EXPECT_EQ(tk.CursorRow(), 6);
}

TEST_F(MessageTest, LongLinesWrapAtTheWindowsRightEdge) {
  tk.SetMessageWindow(11, 5, 20, 9);
  EXPECT_EQ(tk.CursorColumn(), 11);
  EXPECT_EQ(tk.CursorRow(), 5);
  tk.MessageWrite("abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(RowText(S(), 5, 10, 21), " abcdefghij ");
  EXPECT_EQ(RowText(S(), 6, 10, 21), " klmnopqrst ");
  EXPECT_EQ(RowText(S(), 7, 10, 21), " uvwxy      ");
  // A line that exactly fills the window leaves no empty row behind.
  tk.MessageWrite("\n0123456789\nnext");
  EXPECT_EQ(RowText(S(), 8, 11, 20), "0123456789");
  EXPECT_EQ(RowText(S(), 9, 11, 14), "next");
}

TEST_F(MessageTest, ALineEndOnTheLastRowScrollsOnlyTheWindow) {
  FillPattern(tk);
  tk.SetMessageColours(7, 0);
  tk.SetMessageWindow(5, 20, 14, 22);
  tk.ClearScreen();
  tk.SetMessageColours(15, 4);
  tk.MessageWrite("one\ntwo\nthree\nfour");
  EXPECT_EQ(RowText(S(), 20, 5, 14), "two       ");
  EXPECT_EQ(RowText(S(), 21, 5, 14), "three     ");
  EXPECT_EQ(RowText(S(), 22, 5, 14), "four      ");
  // The new row is blank in the message colours.
  EXPECT_EQ(S().At(14, 22), (Cell{' ', 0x4F}));
  EXPECT_EQ(S().At(14, 21), (Cell{' ', 0x07}));
  EXPECT_EQ(tk.CursorRow(), 22);
  EXPECT_EQ(tk.CursorColumn(), 9);
  // Outside the window nothing moved.
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(S().At(4, r), PatternCell(4, r)) << r;
    EXPECT_EQ(S().At(15, r), PatternCell(15, r)) << r;
  }
  EXPECT_EQ(S().At(8, 19), PatternCell(8, 19));
  EXPECT_EQ(S().At(8, 23), PatternCell(8, 23));
}

TEST_F(MessageTest, FillingTheLastCellScrollsOnlyWhenMoreComes) {
  tk.SetMessageWindow(1, 1, 80, 25);
  tk.MoveCursor(71, 25);
  tk.PutText(1, 1, 7, 0, "top");
  tk.MessageWrite("0123456789");
  EXPECT_EQ(RowText(S(), 25, 71, 80), "0123456789");
  EXPECT_EQ(RowText(S(), 1, 1, 3), "top") << "no scroll yet";
  tk.MessageWrite("A");
  EXPECT_EQ(RowText(S(), 24, 71, 80), "0123456789");
  EXPECT_EQ(S().At(1, 25).ch, 'A');
  // A cursor moved in between cancels the pending wrap.
  tk.MoveCursor(80, 10);
  tk.MessageWrite("B");
  tk.MoveCursor(5, 5);
  tk.MessageWrite("C");
  EXPECT_EQ(S().At(80, 10).ch, 'B');
  EXPECT_EQ(S().At(5, 5).ch, 'C');
  EXPECT_EQ(S().At(1, 11).ch, ' ');
}

TEST_F(MessageTest, BellRingsAndWritesNothing) {
  tk.MoveCursor(10, 10);
  tk.MessageWrite("a\x07" "b");
  EXPECT_EQ(con.bells.size(), 1u);
  EXPECT_EQ(RowText(S(), 10, 10, 12), "ab ");
}

TEST_F(MessageTest, ClearScreenClearsTheWindowInTheMessageColours) {
  FillPattern(tk);
  tk.SetMessageColours(7, 1);
  tk.SetMessageWindow(3, 3, 6, 4);
  tk.MoveCursor(60, 20);
  tk.ClearScreen();
  EXPECT_EQ(tk.CursorColumn(), 3);
  EXPECT_EQ(tk.CursorRow(), 3);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const bool in = c >= 3 && c <= 6 && r >= 3 && r <= 4;
      ASSERT_EQ(S().At(c, r), (in ? Cell{' ', 0x17} : PatternCell(c, r))) << c << "," << r;
    }
  // Output with the cursor outside the window starts inside it.
  tk.MoveCursor(1, 1);
  tk.MessageWrite("xy");
  EXPECT_EQ(RowText(S(), 3, 3, 6), "xy  ");
  // Bad windows are refused; the old one stays.
  tk.SetMessageWindow(10, 10, 5, 5);
  tk.ClearScreen();
  EXPECT_EQ(S().At(10, 10), PatternCell(10, 10));
}

TEST_F(MessageTest, LineInputEchoesDeletesAndEndsWithEnter) {
  tk.SetMessageColours(1, 3);
  tk.MoveCursor(33, 18);
  Keys({'P', 'a', 'x', key::Backspace, 'r', key::Up, key::MouseLeft, key::LeftButton,
        key::F1, key::Esc, key::Tab, 'i', 's', key::Enter});
  EXPECT_EQ(tk.ReadLineInput(), "Paris");
  EXPECT_EQ(RowText(S(), 18, 33, 38), "Paris ");
  EXPECT_EQ(S().At(33, 18).attr, 0x31);
  EXPECT_EQ(tk.CursorColumn(), 1);
  EXPECT_EQ(tk.CursorRow(), 19);
  EXPECT_TRUE(con.keys.empty());
}

// Every code page 437 character the keyboard gives is taken as typed; the
// mouse moving left (130, like é) and the Up key (200, like ╚) type nothing.
TEST_F(MessageTest, LineInputTakesEveryTypedCharacterAndNoMouseEvent) {
  tk.MoveCursor(1, 3);
  Keys({Typed(130), key::MouseLeft, Typed(129), Typed(164), Typed(156), key::Up, Typed(200),
        Typed(255), Typed(127), Typed(1), key::Enter});
  EXPECT_EQ(tk.ReadLineInput(), "\x82\x81\xA4\x9C\xC8\xFF");  // é ü ñ £ ╚ and no-break space
  EXPECT_EQ(RowText(S(), 3, 1, 7), "\x82\x81\xA4\x9C\xC8\xFF ");
}

TEST_F(MessageTest, LineInputEdgeCases) {
  // Backspace on nothing does nothing; the length limit holds.
  tk.MoveCursor(10, 5);
  Keys({key::Backspace, 'a', 'b', 'c', 'd', key::Backspace, 'e', key::Enter});
  EXPECT_EQ(tk.ReadLineInput(3), "abe");
  EXPECT_EQ(RowText(S(), 5, 9, 14), " abe  ");
  // An empty line.
  Keys({key::Enter});
  EXPECT_EQ(tk.ReadLineInput(), "");
  // Backspace across a wrap erases on the row above.
  tk.SetMessageWindow(1, 1, 80, 25);
  tk.MoveCursor(79, 10);
  Keys({'x', 'y', 'z', key::Backspace, key::Backspace, 'Q', key::Enter});
  EXPECT_EQ(tk.ReadLineInput(), "xQ");
  EXPECT_EQ(RowText(S(), 10, 79, 80), "xQ");
  EXPECT_EQ(S().At(1, 11).ch, ' ');
  // Enter on the last row does not scroll the page.
  tk.PutText(1, 1, 7, 0, "top");
  tk.MoveCursor(1, 25);
  Keys({'o', 'k', key::Enter});
  EXPECT_EQ(tk.ReadLineInput(), "ok");
  EXPECT_EQ(RowText(S(), 1, 1, 3), "top");
  EXPECT_EQ(RowText(S(), 25, 1, 2), "ok");
}

TEST_F(MessageTest, LineInputThatScrollsTheWindowStillErasesTheRightCells) {
  tk.SetMessageWindow(1, 24, 80, 25);
  tk.MoveCursor(79, 25);
  Keys({'a', 'b', 'c', key::Backspace, key::Backspace, key::Backspace, 'd', key::Enter});
  EXPECT_EQ(tk.ReadLineInput(), "d");
  // "ab" filled row 25, "c" scrolled it up to row 24; all three were erased.
  EXPECT_EQ(RowText(S(), 24, 79, 80), "d ");
  EXPECT_EQ(S().At(1, 25).ch, ' ');
}

TEST_F(MessageTest, LineInputStartsInsideTheMessageWindow) {
  tk.SetMessageWindow(10, 10, 20, 12);
  tk.MoveCursor(1, 1);
  Keys({'a', 'b', key::Backspace, key::Enter});
  EXPECT_EQ(tk.ReadLineInput(), "a");
  EXPECT_EQ(RowText(S(), 10, 10, 12), "a  ");
  EXPECT_EQ(S().At(1, 1).ch, ' ');
  EXPECT_EQ(tk.CursorColumn(), 10);
  EXPECT_EQ(tk.CursorRow(), 11);
}

}  // namespace
}  // namespace quill::test
