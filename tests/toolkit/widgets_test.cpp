// The menu and list widgets: their keys and wrap rules, and the cells they
// draw, on a fake console with queued keys.
#include "toolkit/widgets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/fake_console.h"

namespace quill {
namespace {

using test::FakeKey;
using test::Typed;

struct Screen {
  test::FakeConsole console;
  Toolkit tk{console};
  explicit Screen(bool colour = true) {
    console.caps.colour = colour;
    tk.InitScreen();
    tk.InitMouse();
    tk.InitWindows();
    tk.InitListWidget();
  }
  const Cell& At(int col, int row) const { return tk.Screen().At(col, row); }
  std::string Text(int col, int row, int count) const {
    std::string out;
    for (int c = col; c < col + count; ++c) out += static_cast<char>(At(c, row).ch);
    return out;
  }
};

// A typed character that shares its KeyCode with the mouse or an extended
// key is shown as "typed N".
std::string KeyNames(const std::vector<FakeKey>& keys) {
  std::string out;
  for (const FakeKey& k : keys)
    out += (k.IsNamed() ? "" : "typed ") + std::to_string(k.code) + " ";
  return out;
}

MenuRecord Menu(std::vector<std::string> items, int columns) {
  MenuRecord m;
  MenuDefaults(m);
  m.items = std::move(items);
  m.columns = columns;
  return m;
}

struct MenuCase {
  int first;                  // the item lit first
  std::vector<FakeKey> keys;  // ending with a key that ends the menu
  int choice;
  int exitCode;
};

void RunMenuCases(const MenuRecord& m, const std::vector<MenuCase>& cases) {
  for (const MenuCase& c : cases) {
    Screen s;
    s.console.keys.assign(c.keys.begin(), c.keys.end());
    int choice = c.first, exitCode = -1;
    ShowMenu(s.tk, m, false, choice, exitCode);
    EXPECT_EQ(choice, c.choice) << "first " << c.first << ", keys " << KeyNames(c.keys)
                                << (m.escEnds ? "(Esc ends)" : "");
    EXPECT_EQ(exitCode, c.exitCode) << "first " << c.first << ", keys " << KeyNames(c.keys);
    EXPECT_TRUE(s.console.keys.empty()) << "keys left over: " << KeyNames(c.keys);
  }
}

using namespace key;

TEST(Menu, OneColumnKeys) {
  const MenuRecord m = Menu({"One", "Two", "Three", "QUIT"}, 1);
  RunMenuCases(m, {
      {1, {Enter}, 1, 0},
      {2, {Enter}, 2, 0},
      {0, {Enter}, 1, 0},   // out of range: the first item
      {9, {Enter}, 1, 0},
      {1, {Down, Down, Enter}, 3, 0},
      {4, {Down, Enter}, 1, 0},     // past the bottom to the top
      {1, {Up, Enter}, 4, 0},       // past the top to the bottom
      {1, {Space, LeftButton}, 2, 0},
      {4, {Space, Enter}, 1, 0},
      {3, {Right, Right, Enter}, 1, 0},
      {1, {Left, Enter}, 4, 0},
      {2, {End, Enter}, 4, 0},
      {3, {Home, Enter}, 1, 0},
      {1, {Esc, Enter}, 4, 0},      // Esc goes to the last item
      {2, {RightButton, Enter}, 4, 0},
      {1, {MouseUp, Enter}, 1, 0},  // mouse moves do not wrap
      {1, {MouseDown, MouseDown, MouseDown, MouseDown, MouseDown, Enter}, 4, 0},
      {2, {MouseLeft, MouseRight, Enter}, 2, 0},
      {2, {'x', F1, Ins, Enter}, 2, 0},  // other keys do nothing
      // Typed characters with the codes of the mouse and the extended keys
      // are characters only: Ç ü é â ä à ╚ and ╧ neither move, choose nor leave.
      {2, {Typed(MouseUp), Typed(MouseDown), Typed(MouseLeft), Typed(MouseRight), Enter}, 2, 0},
      {2, {Typed(LeftButton), Typed(RightButton), Typed(Up), Typed(End), Enter}, 2, 0},
  });
}

TEST(Menu, EscEnds) {
  MenuRecord m = Menu({"One", "Two", "QUIT"}, 1);
  m.escEnds = true;
  RunMenuCases(m, {
      {1, {Esc}, 1, 1},
      {1, {Down, Esc}, 2, 1},
      {2, {RightButton}, 2, 1},
      {1, {Enter}, 1, 0},
      {2, {Typed(RightButton), Typed(LeftButton), Enter}, 2, 0},
  });
}

TEST(Menu, TwoColumnsRowByRow) {
  // 1 2
  // 3 4
  // 5 6
  // 7
  const MenuRecord m = Menu({"a", "b", "c", "d", "e", "f", "g"}, 2);
  RunMenuCases(m, {
      {1, {Down, Enter}, 3, 0},
      {1, {Down, Down, Down, Enter}, 7, 0},
      {7, {Down, Enter}, 2, 0},   // bottom of column 1 to the top of column 2
      {6, {Down, Enter}, 1, 0},   // bottom of the last column to the top of the first
      {1, {Up, Enter}, 6, 0},     // top of column 1 to the bottom of the last
      {2, {Up, Enter}, 7, 0},     // top of column 2 to the bottom of column 1
      {4, {Up, Enter}, 2, 0},
      {2, {Right, Enter}, 3, 0},  // next follows the rows
      {7, {Space, Enter}, 1, 0},
      {1, {Left, Enter}, 7, 0},
      {1, {MouseRight, Enter}, 2, 0},
      {2, {MouseRight, Enter}, 2, 0},  // no wrap within the row
      {2, {MouseLeft, MouseLeft, Enter}, 1, 0},
      {7, {MouseRight, Enter}, 7, 0},  // nothing right of the last item
      {5, {MouseDown, MouseDown, Enter}, 7, 0},
      {6, {MouseDown, Enter}, 6, 0},
      {2, {MouseUp, Enter}, 2, 0},
      {6, {MouseUp, MouseUp, Enter}, 2, 0},
      {3, {Typed(MouseLeft), Typed(MouseRight), Typed(MouseUp), Enter}, 3, 0},
  });
}

TEST(Menu, KeyHookGetsTheKeysTheMenuDoesNotUse) {
  MenuRecord m = Menu({"One", "QUIT"}, 1);
  std::vector<InputEvent> seen;
  m.keyHook = [&](const InputEvent& in) { seen.push_back(in); };
  Screen s;
  s.console.keys = {'q', Typed(MouseLeft), Down, F1, Enter};
  int choice = 1, exitCode = 0;
  ShowMenu(s.tk, m, false, choice, exitCode);
  EXPECT_EQ(seen, (std::vector<InputEvent>{{'q', InputSource::Character},
                                           {MouseLeft, InputSource::Character},
                                           {F1, InputSource::Key}}));
  EXPECT_EQ(choice, 2);
}

MenuRecord SmallMenu(int style) {
  MenuRecord m = Menu({"Alpha", "Be", "QUIT"}, 1);
  m.title1 = "Title";
  m.boxStyle = style;
  m.highlightFg = 15;
  m.highlightBg = 4;
  m.itemFg = 7;
  m.windowBg = 1;
  m.boxFg = 14;
  return m;
}

TEST(Menu, LayoutOfASmallMenu) {
  Screen s;
  s.console.keys = {Down, Enter};
  int choice = 1, exitCode = 0;
  ShowMenu(s.tk, SmallMenu(1), false, choice, exitCode);
  // Width 2 x 3 + (5 + 1) + 2 = 14, centred: columns 34..47, rows 10..16.
  const uint8_t box = MakeAttr(14, 1), item = MakeAttr(7, 1), lit = MakeAttr(15, 4);
  EXPECT_EQ(s.At(34, 10), (Cell{218, box}));
  EXPECT_EQ(s.At(47, 10), (Cell{191, box}));
  EXPECT_EQ(s.At(34, 16), (Cell{192, box}));
  EXPECT_EQ(s.At(47, 16), (Cell{217, box}));
  EXPECT_EQ(s.At(33, 10).attr, 0x07);  // nothing outside the box
  EXPECT_EQ(s.At(48, 13).attr, 0x07);
  EXPECT_EQ(s.At(34, 17).attr, 0x07);
  // The title centred in highlight foreground, a blank row under it.
  EXPECT_EQ(s.Text(35, 11, 12), "   Title    ");
  EXPECT_EQ(s.At(38, 11), (Cell{'T', MakeAttr(15, 1)}));
  EXPECT_EQ(s.Text(35, 12, 12), std::string(12, ' '));
  EXPECT_EQ(s.At(35, 12).attr, item);
  // Items from row 13, padded to the longest; the chosen one lit with the
  // marker before it.
  EXPECT_EQ(s.Text(38, 13, 6), " Alpha");
  EXPECT_EQ(s.At(39, 13).attr, item);
  EXPECT_EQ(s.At(38, 14), (Cell{16, box}));
  EXPECT_EQ(s.Text(39, 14, 5), "Be   ");
  for (int c = 39; c <= 43; ++c) EXPECT_EQ(s.At(c, 14).attr, lit) << "column " << c;
  EXPECT_EQ(s.Text(39, 15, 5), "QUIT ");
  // The cursor was hidden while the menu waited, and is back afterwards.
  EXPECT_FALSE(s.console.shown.Cursor().visible);
  EXPECT_TRUE(s.tk.Screen().Cursor().visible);
}

TEST(Menu, HeadingsWiderThanTheItemsWidenTheBoxAroundThem) {
  for (int style : {1, 5, 7}) {
    SCOPED_TRACE(style);
    Screen s;
    s.console.keys = {Enter};
    MenuRecord m = SmallMenu(style);
    m.title1 = "A heading of thirty characters";
    int choice = 1, exitCode = 0;
    ShowMenu(s.tk, m, false, choice, exitCode);
    // 30 + 2 blanks + the border: the heading stands inside the frame.
    int first = 0, last = 0;
    for (int c = 1; c <= 80; ++c)
      if (s.At(c, 11).ch == 'A' && first == 0) first = c;
    for (int c = 80; c >= 1 && last == 0; --c)
      if (s.At(c, 11).ch == 's') last = c;
    ASSERT_GT(first, 0);
    EXPECT_EQ(last - first + 1, 30);
    EXPECT_EQ(s.At(first - 1, 11).ch, ' ');
    EXPECT_EQ(s.At(last + 1, 11).ch, ' ');
    if (style != 5) {
      EXPECT_EQ(s.At(first - 2, 11).ch, style == 1 ? 179 : 186) << "the left frame";
      EXPECT_EQ(s.At(last + 2, 11).ch, style == 1 ? 179 : 186) << "the right frame";
    }
    // The items stay centred under the heading.
    int item = 0;
    for (int c = 1; c <= 80 && item == 0; ++c)
      if (s.At(c, 13).ch == 16) item = c;
    EXPECT_NEAR(item + 3, (first + last) / 2, 1);
  }
}

TEST(Menu, ShadowStylesAndHalfBlockStyle) {
  {
    Screen s;
    s.console.keys = {Enter};
    int choice = 1, exitCode = 0;
    ShowMenu(s.tk, SmallMenu(7), false, choice, exitCode);
    // Width 15 with the shadow: shadow column 33, box 34..47 in style 2.
    EXPECT_EQ(s.At(34, 10).ch, 201);
    EXPECT_EQ(s.At(47, 16).ch, 188);
    EXPECT_EQ(s.At(33, 10).attr, 0x07);
    for (int r = 11; r <= 17; ++r) EXPECT_EQ(s.At(33, r).attr, 0x00) << "row " << r;
    for (int c = 33; c <= 46; ++c) EXPECT_EQ(s.At(c, 17).attr, 0x00) << "column " << c;
    EXPECT_EQ(s.At(47, 17).attr, 0x07);
    EXPECT_EQ(s.At(39, 13), (Cell{'A', MakeAttr(15, 4)}));
  }
  {
    Screen s;
    s.console.keys = {Enter};
    int choice = 1, exitCode = 0;
    ShowMenu(s.tk, SmallMenu(5), false, choice, exitCode);
    // Width 13 with the shadow: shadow column 34, box 35..46, no sides.
    const uint8_t box = MakeAttr(14, 1);
    for (int c = 35; c <= 46; ++c) {
      EXPECT_EQ(s.At(c, 10), (Cell{223, box})) << "column " << c;
      EXPECT_EQ(s.At(c, 12).ch, 196) << "column " << c;
    }
    EXPECT_EQ(s.At(34, 10).attr, 0x07);
    EXPECT_EQ(s.At(34, 11).attr, 0x00);
    EXPECT_EQ(s.Text(38, 13, 6), "\x10""Alpha");
    EXPECT_EQ(s.At(35, 16), (Cell{' ', MakeAttr(7, 1)}));
    EXPECT_EQ(s.At(45, 17).attr, 0x00);
    EXPECT_EQ(s.At(46, 17).attr, 0x07);
  }
}

TEST(Menu, EveryFrameStyleAndItsShadow) {
  struct Case {
    int style;
    uint8_t corner;  // the top-left cell of the box
    int x1;          // the box's left column
    bool shadow;
  };
  const std::vector<Case> cases = {
      {0, ' ', 34, false}, {1, 218, 34, false}, {2, 201, 34, false}, {3, 214, 34, false},
      {4, 213, 34, false}, {5, 223, 35, true},  {6, 218, 34, true},  {7, 201, 34, true},
      {8, 214, 34, true},  {9, 213, 34, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    Screen s;
    s.console.keys = {Enter};
    int choice = 1, exitCode = 0;
    ShowMenu(s.tk, SmallMenu(c.style), false, choice, exitCode);
    EXPECT_EQ(s.At(c.x1, 10), (Cell{c.corner, MakeAttr(14, 1)}));
    EXPECT_EQ(s.At(c.x1 - 1, 10).attr, 0x07) << "nothing left of the box's top row";
    EXPECT_EQ(s.At(c.x1 - 1, 11).attr, c.shadow ? 0x00 : 0x07) << "the shadow column";
    EXPECT_EQ(s.At(c.x1 + 1, 17).attr, c.shadow ? 0x00 : 0x07) << "the shadow row";
  }
}

TEST(Menu, PlacementAndCuts) {
  struct Case {
    int left;
    int expectX1;  // where the top-left corner lands
  };
  for (const Case& c : {Case{5, 5}, Case{75, 67}, Case{67, 67}, Case{0, 34}}) {
    Screen s;
    s.console.keys = {Enter};
    MenuRecord m = SmallMenu(1);
    m.left = c.left;
    int choice = 1, exitCode = 0;
    ShowMenu(s.tk, m, false, choice, exitCode);
    EXPECT_EQ(s.At(c.expectX1, 10).ch, 218) << "left " << c.left;
    EXPECT_EQ(s.At(c.expectX1 + 13, 10).ch, 191) << "left " << c.left;
  }
  // Items and titles longer than 40 characters are cut.
  Screen s;
  s.console.keys = {Enter};
  MenuRecord m = Menu({std::string(45, 'x'), "QUIT"}, 1);
  int choice = 1, exitCode = 0;
  ShowMenu(s.tk, m, false, choice, exitCode);
  // Width 2 x 3 + 41 + 2 = 49: columns 16..64.
  EXPECT_EQ(s.At(16, 10).ch, 218);
  EXPECT_EQ(s.At(64, 10).ch, 191);
  EXPECT_EQ(s.Text(21, 11, 44), std::string(40, 'x') + "   \xB3");
}

TEST(Menu, CloseAfterGivesBackWhatLayBeneath) {
  Screen s;
  for (int r = 1; r <= 25; ++r) s.tk.PutText(1, r, r % 16, r % 8, std::string(80, static_cast<char>('a' + r)));
  s.tk.MoveCursor(5, 6);
  const auto before = s.tk.Screen().Cells();
  s.console.keys = {Down, Enter};
  int choice = 1, exitCode = 0;
  ShowMenu(s.tk, SmallMenu(6), true, choice, exitCode);
  EXPECT_EQ(choice, 2);
  EXPECT_NE(s.console.shown.Cells(), before);  // it was drawn
  EXPECT_EQ(s.tk.Screen().Cells(), before);
  EXPECT_EQ(s.tk.CursorColumn(), 5);
  EXPECT_EQ(s.tk.CursorRow(), 6);
}

TEST(Menu, TooLargeForTheScreenIsClippedAndGivenBack) {
  std::vector<std::string> tall;
  for (int i = 1; i <= 30; ++i) tall.push_back("Chapter " + std::to_string(i));
  struct Case {
    const char* what;
    MenuRecord menu;
  };
  const Case cases[] = {
      {"two columns of 40", Menu({std::string(40, 'a'), std::string(40, 'b'), "QUIT"}, 2)},
      {"30 rows", Menu(tall, 1)},
      {"30 rows with shadow at the right", [&] {
         MenuRecord m = Menu(tall, 1);
         m.boxStyle = 8;
         m.left = 80;
         m.top = 25;
         return m;
       }()},
  };
  for (const Case& c : cases) {
    Screen s;
    s.tk.PutText(1, 25, 4, 2, std::string(80, '#'));
    const auto before = s.tk.Screen().Cells();
    s.console.keys = {End, Enter};
    int choice = 1, exitCode = 0;
    ShowMenu(s.tk, c.menu, true, choice, exitCode);
    EXPECT_EQ(choice, static_cast<int>(c.menu.items.size())) << c.what;
    EXPECT_EQ(s.tk.Screen().Cells(), before) << c.what;
  }
}

TEST(Menu, NoItemsEndsAtOnce) {
  Screen s;
  const auto before = s.tk.Screen().Cells();
  MenuRecord m = Menu({}, 1);
  int choice = 1, exitCode = 0;
  ShowMenu(s.tk, m, false, choice, exitCode);
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(s.tk.Screen().Cells(), before);
}

// --- List ---------------------------------------------------------------------

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("Item" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return out;
}

struct ListCase {
  std::vector<FakeKey> keys;
  uint8_t endKey;
  int index;
};

void RunListCases(const std::vector<std::string>& items, const std::vector<ListCase>& cases) {
  for (const ListCase& c : cases) {
    Screen s;
    s.console.keys.assign(c.keys.begin(), c.keys.end());
    ListResult r = ListSelect(s.tk, items, 30);
    EXPECT_EQ(r.key, c.endKey) << items.size() << " items, keys " << KeyNames(c.keys);
    EXPECT_EQ(r.index, c.index) << items.size() << " items, keys " << KeyNames(c.keys);
    EXPECT_TRUE(s.console.keys.empty()) << "keys left over: " << KeyNames(c.keys);
  }
}

TEST(List, KeysWhenAllItemsFit) {
  RunListCases({"Apple", "Kiwi", "Banana"}, {
      {{Enter}, Enter, 1},
      {{Down, Enter}, Enter, 2},
      {{Up, Enter}, Enter, 3},  // wraps when all fit
      {{Down, Down, Down, LeftButton}, LeftButton, 1},
      {{End, Enter}, Enter, 3},
      {{End, Home, Enter}, Enter, 1},
      {{PgDn, Enter}, Enter, 3},
      {{End, PgUp, Enter}, Enter, 1},
      {{Down, Esc}, Esc, 2},
      {{RightButton}, RightButton, 1},
      {{MouseUp, Enter}, Enter, 1},  // the mouse does not wrap
      {{Space, 'x', Down, Space, Enter}, Enter, 2},
      // Typed ü, ╨, à, ä and ╧ are neither the mouse nor keys: nothing moves or ends.
      {{Typed(MouseDown), Typed(Down), Typed(LeftButton), Typed(RightButton), Typed(End), Enter},
       Enter, 1},
  });
}

TEST(List, KeysWhenItemsScroll) {
  RunListCases(Numbered(15), {
      {{Up, Enter}, Enter, 1},  // no wrap when not all fit
      {{End, Down, Enter}, Enter, 15},
      {{PgDn, Enter}, Enter, 11},
      {{PgDn, PgDn, Enter}, Enter, 15},
      {{End, PgUp, Enter}, Enter, 5},
      {{MouseDown, MouseDown, MouseDown, Enter}, Enter, 4},
      {{Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Enter}, Enter, 12},
  });
}

TEST(List, ExitKeysComeFromListExitKeys) {
  Screen s;
  ListExitKeys(s.tk, {F1, 'q'});
  s.console.keys = {Enter, Down, 'q'};  // Enter is no longer an exit key
  ListResult r = ListSelect(s.tk, {"a", "b"}, 30);
  EXPECT_EQ(r.key, 'q');
  EXPECT_EQ(r.index, 2);
  s.console.keys = {F1};
  EXPECT_EQ(ListSelect(s.tk, {"a", "b"}, 30).key, F1);
  s.console.keys = {Esc};
  EXPECT_EQ(ListSelect(s.tk, {"a", "b"}, 30).key, Esc);  // Esc always ends it
}

TEST(List, LayoutOfASmallList) {
  Screen s;
  s.tk.MoveCursor(3, 3);
  s.console.keys = {Down, Space, Enter};
  ListSelect(s.tk, {"Apple", "Kiwi", "Banana"}, 30);
  // Width 6 + 7 = 13, centred: columns 34..46, rows 7..11.
  const uint8_t box = 0x1E, item = 0x17, lit = 0x4F;
  EXPECT_EQ(s.At(34, 7), (Cell{218, box}));
  EXPECT_EQ(s.At(46, 7), (Cell{191, box}));
  EXPECT_EQ(s.At(34, 11), (Cell{192, box}));
  EXPECT_EQ(s.At(46, 11), (Cell{217, box}));
  EXPECT_EQ(s.At(33, 8).attr, 0x07);
  EXPECT_EQ(s.At(40, 12).attr, 0x07);
  // Row 8: check slot, blank marker, " Apple  " in item colours, blank marker.
  EXPECT_EQ(s.Text(35, 8, 11), "   Apple   ");
  EXPECT_EQ(s.At(38, 8).attr, item);
  EXPECT_EQ(s.At(46, 8), (Cell{179, box}));
  // Row 9: Kiwi, ticked and lit between the markers.
  EXPECT_EQ(s.Text(35, 9, 11), "\xFB\x10 Kiwi   \x11");
  EXPECT_EQ(s.At(35, 9).attr, item);
  EXPECT_EQ(s.At(36, 9).attr, box);
  for (int c = 37; c <= 44; ++c) EXPECT_EQ(s.At(c, 9).attr, lit) << "column " << c;
  EXPECT_EQ(s.At(45, 9).attr, box);
  EXPECT_EQ(s.Text(38, 10, 6), "Banana");
  // The box stays; the cursor was hidden meanwhile and is given back.
  EXPECT_FALSE(s.console.shown.Cursor().visible);
  EXPECT_TRUE(s.tk.Screen().Cursor().visible);
  EXPECT_EQ(s.tk.CursorColumn(), 3);
}

TEST(List, SpaceTogglesTheTick) {
  Screen s;
  s.console.keys = {Space, Space, Down, Space, Enter};
  ListSelect(s.tk, {"a", "b", "c"}, 30);
  // Width 1 + 7 = 8: columns 37..44.
  EXPECT_EQ(s.At(38, 8).ch, ' ');
  EXPECT_EQ(s.At(38, 9).ch, 251);
  EXPECT_EQ(s.At(38, 10).ch, ' ');
}

TEST(List, ArrowsShowItemsBeyond) {
  struct Case {
    std::vector<FakeKey> keys;
    bool up, down;
    std::string firstShown;
  };
  const Case cases[] = {
      {{}, false, true, "Item01"},
      {{PgDn}, true, false, "Item06"},
      {{End}, true, false, "Item06"},
      {{End, Home}, false, true, "Item01"},
      {{Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down}, true, true, "Item04"},
  };
  for (const Case& c : cases) {
    Screen s;
    s.console.keys.assign(c.keys.begin(), c.keys.end());
    s.console.keys.push_back(Enter);
    ListSelect(s.tk, Numbered(15), 30);
    // Width 6 + 7 = 13: columns 34..46; ten item rows 8..17.
    EXPECT_EQ(s.At(46, 8).ch, c.up ? 24 : 179) << "keys " << KeyNames(c.keys);
    EXPECT_EQ(s.At(46, 17).ch, c.down ? 25 : 179) << "keys " << KeyNames(c.keys);
    EXPECT_EQ(s.At(34, 18).ch, 192) << "keys " << KeyNames(c.keys);
    EXPECT_EQ(s.Text(38, 8, 6), c.firstShown) << "keys " << KeyNames(c.keys);
  }
}

TEST(List, MonochromeColours) {
  Screen s(false);
  s.console.keys = {Enter};
  ListSelect(s.tk, {"Apple", "Kiwi"}, 30);
  // Width 5 + 7 = 12: columns 35..46.
  EXPECT_EQ(s.At(35, 7).attr, MakeAttr(15, 0));
  EXPECT_EQ(s.At(39, 9).attr, MakeAttr(7, 0));
  // Without colours only reverse video stands out: the highlight is in it.
  EXPECT_EQ(s.At(39, 8).attr, MakeAttr(0, 7));
}

TEST(Menu, WithoutColoursTheLitItemIsReverseAndTheRestPlain) {
  Screen s(false);
  s.console.keys = {Enter};
  int choice = 2, exitCode = -1;
  ShowMenu(s.tk, Menu({"Apple", "Kiwi", "Plum"}, 1), false, choice, exitCode);
  std::map<std::string, uint8_t> itemAttr;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col + 4 <= kScreenCols; ++col) {
      for (const char* item : {"Apple", "Kiwi", "Plum"}) {
        if (s.Text(col, row, static_cast<int>(std::strlen(item))) == item) itemAttr[item] = s.At(col, row).attr;
      }
    }
  }
  EXPECT_EQ(itemAttr["Kiwi"], MakeAttr(0, 7));
  EXPECT_EQ(itemAttr["Apple"], MakeAttr(7, 0));
  EXPECT_EQ(itemAttr["Plum"], MakeAttr(7, 0));
}

TEST(List, ItemsAreCutToTheItemLength) {
  Screen s;
  s.console.keys = {Enter};
  ListSelect(s.tk, {std::string(40, 'w'), "b"}, 30);
  // Width 30 + 7 = 37: columns 22..58.
  EXPECT_EQ(s.At(22, 7).ch, 218);
  EXPECT_EQ(s.At(58, 7).ch, 191);
  EXPECT_EQ(s.Text(26, 8, 31), std::string(30, 'w') + " ");
}

TEST(List, EmptyListShowsAnEmptyBoxAndGivesNoIndex) {
  Screen s;
  s.console.keys = {Down, Space, Enter};
  ListResult r = ListSelect(s.tk, {}, 30);
  EXPECT_EQ(r.key, Enter);
  EXPECT_EQ(r.index, 0);
  // Width 7: columns 37..43, one empty row.
  EXPECT_EQ(s.At(37, 7).ch, 218);
  EXPECT_EQ(s.At(43, 9).ch, 217);
  EXPECT_EQ(s.Text(38, 8, 5), "     ");
}

}  // namespace
}  // namespace quill
