// The menu widget, the list widget and the keys of a row of stops. The
// widgets draw with the toolkit's own operations and read input with
// WaitInput, acting on an event only as its KeyCode names it.
#include "toolkit/widgets.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quill {

namespace {

// Items and headings are cut to this length before the layout is worked out, so every width below
// rests on the cut texts.
constexpr std::size_t kMenuTextMax = 40;
constexpr uint8_t kMarkerRight = 16;  // ►
constexpr uint8_t kMarkerLeft = 17;   // ◄
constexpr uint8_t kArrowUp = 24;      // ↑
constexpr uint8_t kArrowDown = 25;    // ↓
constexpr uint8_t kCheck = 251;       // √
constexpr uint8_t kHalfBlockTop = 223;  // ▀
// The list box opens at this row whatever its length. With the full ten item rows its bottom
// border stands on row 18.
constexpr int kListTop = 7;
constexpr int kListRowsMax = 10;

std::string Cut(const std::string& s, std::size_t max) {
  return s.size() > max ? s.substr(0, max) : s;
}

// resize() would also shorten, so callers pass a width at least as long as the text.
std::string Pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// The blink bit stays with the foreground, so the result can exceed 15: attribute 0x9E gives 142
// here and background 1 from AttrBg.
int AttrFg(uint8_t attr) { return (attr & 0x0F) | (attr & 0x80); }
int AttrBg(uint8_t attr) { return (attr >> 4) & 0x07; }

// The cursor as it was, given back when a widget ends.
class CursorKeeper {
 public:
  // The cursor is read before the body hides it; the other way round, every cursor would come back
  // hidden.
  explicit CursorKeeper(Toolkit& tk) : tk_(tk), saved_(tk.Screen().Cursor()) { tk_.HideCursor(); }
  // Runs on every way out of a widget, so none of the return statements has to put the cursor
  // back.
  ~CursorKeeper() {
    tk_.MoveCursor(saved_.col, saved_.row);
    if (saved_.visible) tk_.ShowCursor();
    else tk_.HideCursor();
  }
  // A copy would restore the cursor a second time, at the end of its own life.
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  Toolkit& tk_;
  CursorState saved_;
};

// --- Menu -------------------------------------------------------------------

struct MenuLayout {
  int x1 = 1, y1 = 1, x2 = 1, y2 = 1;  // the box, shadow not included
  bool shadow = false;
  int side = 1;           // border columns on each side of the box
  int titleRow = 0;       // first title row; 0 when there are no titles
  int firstItemRow = 0;
  int firstItemCol = 0;   // the marker column of the first item column
  int slot = 1;           // columns per item: marker plus padded text
  int columns = 1;
  int rows = 0;
  std::size_t longest = 0;
};

// Works out all positions before anything is drawn, so that frame, items, mouse spots and the
// saved background agree. Three items of up to 5 characters in one column, with margin 1, style 1
// and no headings, give a slot of 6, a width of 2 + 6 + 2 = 10 and a height of 5.
MenuLayout LayOutMenu(const MenuRecord& m, const std::vector<std::string>& items,
                      const std::vector<std::string>& titles) {
  MenuLayout l;
  const int style = std::clamp(m.boxStyle, 0, 9);
  const int count = static_cast<int>(items.size());
  l.columns = std::clamp(m.columns, 1, kMenuMaxItems);
  // Rounded up, so a partly filled last row counts: 7 items in 3 columns take 3 rows.
  l.rows = (count + l.columns - 1) / l.columns;
  for (const std::string& it : items) l.longest = std::max(l.longest, it.size());
  l.slot = static_cast<int>(l.longest) + 1;
  l.shadow = style >= 5;
  l.side = style == 5 ? 0 : 1;
  const int margin = std::max(m.margin, 0);
  // Columns that are neither margin nor item: two sides, plus one for the shadow from style 6 on.
  // Style 5 has no sides, only the shadow.
  const int border = style == 5 ? 1 : style >= 6 ? 3 : 2;
  int width = 2 * margin + l.columns * l.slot + border;  // shadow included
  // Headings longer than the items widen the box, so that they stand inside
  // its frame with a blank on either side; the items stay centred under them.
  std::size_t longestTitle = 0;
  for (const std::string& t : titles) longestTitle = std::max(longestTitle, t.size());
  // The 2 is the blank on either side of the heading. A 20-character heading over a menu 10 wide
  // with border 2 gives 14 extra columns, and the items then move right by 7.
  const int extra = std::max(static_cast<int>(longestTitle) + 2 + border - width, 0);
  width += extra;

  // Rows: top edge, the titles, a separator under them, the items, the
  // bottom edge (style 5: a blank row), and the shadow row below.
  const int titleRows = static_cast<int>(titles.size());
  const int height = 1 + titleRows + (titleRows > 0 ? 1 : 0) + l.rows + 1 + (l.shadow ? 1 : 0);

  // A left of 0 asks for centring. A menu that would pass the right edge is pushed back left, but
  // column 1 is the limit, so one wider than the screen still runs over on the right.
  int left = m.left == 0 ? (kScreenCols - width) / 2 + 1 : m.left;
  if (left + width - 1 > kScreenCols) left = kScreenCols - width + 1;
  left = std::max(left, 1);
  int top = std::max(m.top, 1);
  if (top + height - 1 > kScreenRows) top = std::max(kScreenRows - height + 1, 1);

  // The shadow lies to the left and below, so it takes the first column and the last row of the
  // outer rectangle, and the box gets the rest.
  l.x1 = left + (l.shadow ? 1 : 0);
  l.x2 = left + width - 1;
  l.y1 = top;
  l.y2 = top + height - 1 - (l.shadow ? 1 : 0);
  l.titleRow = titleRows > 0 ? l.y1 + 1 : 0;
  l.firstItemRow = l.y1 + 1 + titleRows + (titleRows > 0 ? 1 : 0);
  l.firstItemCol = l.x1 + l.side + margin + extra / 2;
  return l;
}

void DrawMenuFrame(Toolkit& tk, const MenuRecord& m, const MenuLayout& l,
                   const std::vector<std::string>& titles) {
  const int style = std::clamp(m.boxStyle, 0, 9);
  tk.ClearArea(l.x1, l.y1, l.x2, l.y2, m.itemFg, m.windowBg);
  if (l.shadow) {
    // The shadow is the box moved one column left and one row down; only the strips that the box
    // leaves uncovered are painted.
    tk.ClearArea(l.x1 - 1, l.y1 + 1, l.x1 - 1, l.y2 + 1, 0, 0);
    tk.ClearArea(l.x1 - 1, l.y2 + 1, l.x2 - 1, l.y2 + 1, 0, 0);
  }
  if (style == 5) {
    tk.PaintArea(l.x1, l.y1, l.x2, l.y1, m.boxFg, m.windowBg, kHalfBlockTop);
    if (!titles.empty()) {
      // The row right under the last heading, which the layout keeps free in every style.
      const int row = l.titleRow + static_cast<int>(titles.size());
      tk.DrawHorizontalLine(l.x1, l.x2, row, m.boxFg, m.windowBg, 1);
    }
  } else {
    // Styles 6 to 9 are the borders 1 to 4 with a shadow.
    tk.DrawBox(l.x1, l.y1, l.x2, l.y2, m.boxFg, m.windowBg, style >= 6 ? style - 5 : style);
  }
  const int inner1 = l.x1 + l.side, inner2 = l.x2 - l.side;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const int len = static_cast<int>(titles[i].size());
    const int col = inner1 + std::max((inner2 - inner1 + 1 - len) / 2, 0);
    tk.PutText(col, l.titleRow + static_cast<int>(i), m.highlightFg, m.windowBg, titles[i]);
  }
}

// Items run along the rows: with 3 columns, index 4 stands in the second column of the second row.
// The text is padded to the longest item, so the lit bars are equally wide and a redraw covers the
// whole of the former one.
void DrawMenuItem(Toolkit& tk, const MenuRecord& m, const MenuLayout& l,
                  const std::vector<std::string>& items, int index, bool lit) {
  const int col = l.firstItemCol + (index % l.columns) * l.slot;
  const int row = l.firstItemRow + index / l.columns;
  const std::string marker(1, static_cast<char>(lit ? kMarkerRight : ' '));
  tk.PutText(col, row, m.boxFg, m.windowBg, marker);
  const std::string text = Pad(items[static_cast<std::size_t>(index)], l.longest);
  if (lit) tk.PutText(col + 1, row, m.highlightFg, m.highlightBg, text);
  else tk.PutText(col + 1, row, m.itemFg, m.windowBg, text);
}

// The last item of a column, or -1 when the column holds none.
int BottomOfColumn(int column, int columns, int count) {
  // The top item of a column has the column's own number as its index, so a column at or past
  // count is empty.
  if (column >= count) return -1;
  // Adds as many whole rows as still fit. With 7 items in 3 columns, column 1 ends at 1 + (5 / 3)
  // * 3 = 4.
  return column + ((count - 1 - column) / columns) * columns;
}

// Moves the highlight for one menu key; false when the key is not a move.
bool MoveInMenu(uint8_t k, int& cur, int count, int columns) {
  // Needs count and columns of at least 1, since both serve as divisors; ShowMenu returns early on
  // an empty menu and the layout clamps the columns.
  const int col = cur % columns;
  switch (k) {
    case key::Space:
    case key::Right: cur = (cur + 1) % count; return true;
    // count is added first because % of a negative number would stay negative.
    case key::Left: cur = (cur - 1 + count) % count; return true;
    case key::Home: cur = 0; return true;
    case key::End: cur = count - 1; return true;
    case key::Up:
      if (cur - columns >= 0) {
        cur -= columns;
      } else {
        // Past the top: the bottom of the previous column that holds items.
        int c = col;
        // Ends at the latest at column 0, which holds an item in any menu that is not empty. With
        // one column it comes back to the same column, so Up on the top item goes to the bottom
        // one.
        do {
          c = (c - 1 + columns) % columns;
        } while (BottomOfColumn(c, columns, count) < 0);
        cur = BottomOfColumn(c, columns, count);
      }
      return true;
    case key::Down:
      if (cur + columns < count) {
        cur += columns;
      } else {
        // Past the bottom: the top of the next column that holds items.
        int c = (col + 1) % columns;
        // With fewer items than columns, the columns on the right are empty, so the step goes
        // round to the first.
        if (c >= count) c = 0;
        cur = c;
      }
      return true;
    // Mouse motion stops at the edges where the keys wrap. It still counts as a move there, so the
    // key hook does not get it.
    case key::MouseUp:
      if (cur - columns >= 0) cur -= columns;
      return true;
    case key::MouseDown:
      if (cur + columns < count) cur += columns;
      return true;
    case key::MouseLeft:
      if (col > 0) --cur;
      return true;
    case key::MouseRight:
      // The second test matters in a last row that is not full.
      if (col < columns - 1 && cur + 1 < count) ++cur;
      return true;
    default: return false;
  }
}

// --- List -------------------------------------------------------------------

struct ListLayout {
  int x1 = 1, y1 = kListTop, x2 = 1, y2 = kListTop;
  int rows = 1;          // item rows shown
  std::size_t width = 0; // the item text width
};

}  // namespace

// Resets the whole record, so a caller sets its own fields after this call.
void MenuDefaults(MenuRecord& menu) { menu = MenuRecord{}; }

// choice is 1-based both ways: on entry the item to light first, on return the item lit last, even
// when the menu was left by Esc. exitCode is 0 for a choice and 1 for leaving.
void ShowMenu(Toolkit& tk, const MenuRecord& coloured, bool closeAfter, int& choice,
              int& exitCode) {
  // Without colours only reverse video stands out: the lit item is drawn
  // in it and everything else plain.
  MenuRecord mono;
  if (!tk.IsColourAdapter()) {
    // A full copy, so texts, layout and key hook carry over and the caller's record keeps its
    // colours.
    mono = coloured;
    mono.highlightFg = 0;
    mono.highlightBg = 7;
    mono.itemFg = mono.boxFg = 7;
    mono.windowBg = 0;
  }
  const MenuRecord& menu = tk.IsColourAdapter() ? coloured : mono;
  std::vector<std::string> items;
  for (std::size_t i = 0; i < menu.items.size() && i < kMenuMaxItems; ++i)
    items.push_back(Cut(menu.items[i], kMenuTextMax));
  const int count = static_cast<int>(items.size());
  if (count == 0) {
    // Nothing to choose: the menu ends at once as if left by Esc.
    choice = 0;
    exitCode = 1;
    return;
  }
  std::vector<std::string> titles;
  // Empty headings take no row, so a lone title2 stands on the first heading row.
  for (const std::string* t : {&menu.title1, &menu.title2})
    if (!t->empty()) titles.push_back(Cut(*t, kMenuTextMax));

  const MenuLayout l = LayOutMenu(menu, items, titles);
  CursorKeeper cursor(tk);

  // What lies beneath, shadow included, for closeAfter.
  const int sx1 = l.shadow ? l.x1 - 1 : l.x1;
  // Held to the screen, because a menu too large for it keeps its full computed size.
  const int sy2 = std::min(l.shadow ? l.y2 + 1 : l.y2, kScreenRows);
  const int sx2 = std::min(l.x2, kScreenCols);
  std::vector<Cell> beneath;
  if (closeAfter)
    for (int r = l.y1; r <= sy2; ++r)
      for (int c = sx1; c <= sx2; ++c) beneath.push_back(tk.Screen().At(c, r));

  DrawMenuFrame(tk, menu, l, titles);
  // A choice outside 1..count starts on the first item.
  int cur = (choice >= 1 && choice <= count) ? choice - 1 : 0;
  for (int i = 0; i < count; ++i) DrawMenuItem(tk, menu, l, items, i, i == cur);

  exitCode = 0;
  WaitInfo wait{WaitKind::Menu, items, cur};
  std::vector<ChoiceSpot> spots;
  for (int i = 0; i < count; ++i) {
    const int col = l.firstItemCol + (i % l.columns) * l.slot;
    // A spot covers the marker and the padded text, exactly one slot, so neighbouring items have
    // neither gap nor overlap.
    spots.push_back({l.firstItemRow + i / l.columns, col, col + static_cast<int>(l.longest)});
  }
  for (;;) {
    wait.lit = cur;
    tk.Waiting(wait);
    const InputEvent in = tk.WaitInput();
    const int before = cur;
    int hit = 0;
    const Pointed pointed = PointedAt(tk, in, spots, hit);
    if (pointed == Pointed::Nothing) continue;
    if (pointed == Pointed::Chosen) {
      // The old item is redrawn first; when the click hits the item already lit, the second call
      // lights it again.
      cur = hit;
      DrawMenuItem(tk, menu, l, items, before, false);
      DrawMenuItem(tk, menu, l, items, cur, true);
      break;
    }
    if (in.Is(key::Enter) || in.Is(key::LeftButton)) break;
    if (in.Is(key::Esc) || in.Is(key::RightButton)) {
      if (menu.escEnds) {
        exitCode = 1;
        break;
      }
      // Where Esc may not end the menu, it only moves the highlight to the last item.
      cur = count - 1;
    } else if (!in.IsNamed() || !MoveInMenu(in.code, cur, count, l.columns)) {
      // The hook sees only events the menu has no use for itself, and the highlight stays put.
      if (menu.keyHook) menu.keyHook(in);
      continue;
    }
    if (cur != before) {
      DrawMenuItem(tk, menu, l, items, before, false);
      DrawMenuItem(tk, menu, l, items, cur, true);
    }
  }
  choice = cur + 1;

  if (closeAfter) {
    // One running index is enough because the cells were saved in this same order.
    std::size_t i = 0;
    for (int r = l.y1; r <= sy2; ++r)
      for (int c = sx1; c <= sx2; ++c) tk.Screen().Set(c, r, beneath[i++]);
  }
}

// Replaces the whole set, and it holds for later lists too. Esc and the right button end a list
// even when they are not in it.
void ListExitKeys(Toolkit& tk, std::vector<uint8_t> keys) {
  tk.ListWidget().exitKeys = std::move(keys);
}

// Returns the key that ended the list and the 1-based item lit at that moment, or 0 for an empty
// list.
ListResult ListSelect(Toolkit& tk, const std::vector<std::string>& items, int itemLength) {
  const ListSettings& set = tk.ListWidget();
  const int count = static_cast<int>(items.size());
  // Seven columns around the text: border, check mark, marker, a blank on
  // either side of the text, marker, border. The text fits the screen.
  const std::size_t maxText = kScreenCols - 7;
  // An itemLength of 0 or less means as wide as the screen allows.
  std::size_t cut = itemLength > 0 ? static_cast<std::size_t>(itemLength) : maxText;
  cut = std::min(cut, maxText);
  std::vector<std::string> shown;
  ListLayout l;
  for (const std::string& it : items) {
    shown.push_back(Cut(it, cut));
    l.width = std::max(l.width, shown.back().size());
  }
  const int boxWidth = static_cast<int>(l.width) + 7;
  l.x1 = (kScreenCols - boxWidth) / 2 + 1;
  l.x2 = l.x1 + boxWidth - 1;
  // An empty list still shows one blank row.
  l.rows = std::clamp(count, 1, kListRowsMax);
  l.y2 = l.y1 + l.rows + 1;

  CursorKeeper cursor(tk);
  const int boxFg = AttrFg(set.boxAttr), boxBg = AttrBg(set.boxAttr);
  tk.ClearArea(l.x1 + 1, l.y1 + 1, l.x2 - 1, l.y2 - 1, AttrFg(set.itemAttr), AttrBg(set.itemAttr));
  tk.DrawBox(l.x1, l.y1, l.x2, l.y2, boxFg, boxBg, 1);

  std::vector<bool> checked(static_cast<std::size_t>(count), false);
  int cur = 0, top = 0;
  // The highest first item that leaves no blank rows: 15 for 25 items in 10 rows.
  const int maxTop = std::max(count - l.rows, 0);

  auto draw = [&] {
    for (int r = 0; r < l.rows; ++r) {
      const int row = l.y1 + 1 + r;
      const int i = top + r;
      const bool exists = i < count;
      const bool lit = exists && i == cur;
      // exists is tested first, since in an empty list index 0 is already past the end of checked.
      const std::string check(1, static_cast<char>(exists && checked[static_cast<std::size_t>(i)] ? kCheck : ' '));
      tk.PutText(l.x1 + 1, row, AttrFg(set.itemAttr), AttrBg(set.itemAttr), check);
      const std::string left(1, static_cast<char>(lit ? kMarkerRight : ' '));
      const std::string right(1, static_cast<char>(lit ? kMarkerLeft : ' '));
      tk.PutText(l.x1 + 2, row, boxFg, boxBg, left);
      const std::string text = " " + Pad(exists ? shown[static_cast<std::size_t>(i)] : "", l.width) + " ";
      const uint8_t attr = lit ? set.highlightAttr : set.itemAttr;
      tk.PutText(l.x1 + 3, row, AttrFg(attr), AttrBg(attr), text);
      tk.PutText(l.x2 - 1, row, boxFg, boxBg, right);
      // The right border shows whether items lie beyond the shown ones.
      uint8_t border = 179;  // │
      if (r == 0 && top > 0) border = kArrowUp;
      if (r == l.rows - 1 && top < maxTop) border = kArrowDown;
      tk.PutText(l.x2, row, boxFg, boxBg, std::string(1, static_cast<char>(border)));
    }
  };
  auto show = [&] {
    // Scrolls no further than needed to keep the lit item in view: with 10 rows and top 0, moving
    // to index 10 makes top 1.
    if (cur < top) top = cur;
    if (cur >= top + l.rows) top = cur - l.rows + 1;
    top = std::clamp(top, 0, maxTop);
  };

  // Up and Down wrap round only in a list that needs no scrolling.
  const bool allFit = count <= l.rows;
  WaitInfo wait{WaitKind::List, shown, count == 0 ? -1 : 0};
  for (;;) {
    draw();
    if (count > 0) wait.lit = cur;
    tk.Waiting(wait);
    const InputEvent in = tk.WaitInput();
    std::vector<ChoiceSpot> spots;
    // Spots are counted from the first row shown and rebuilt each round as the list scrolls; hence
    // top + hit below.
    for (int r = 0; r < l.rows && top + r < count; ++r) spots.push_back({l.y1 + 1 + r, l.x1 + 1, l.x2 - 1});
    int hit = 0;
    const Pointed pointed = PointedAt(tk, in, spots, hit);
    if (pointed == Pointed::Nothing) continue;
    if (pointed == Pointed::Chosen) {
      cur = top + hit;
      draw();
      return ListResult{key::Enter, cur + 1};  // as Enter on it
    }
    if (!in.IsNamed()) continue;  // a typed é or ╚ is neither the mouse nor a key here
    const uint8_t k = in.code;
    // Tested before the moves, so an arrow key named as an exit key ends the list instead of
    // moving.
    if (std::find(set.exitKeys.begin(), set.exitKeys.end(), k) != set.exitKeys.end() ||
        k == key::Esc || k == key::RightButton)
      return ListResult{k, count == 0 ? 0 : cur + 1};
    // The moves below need an item: End would make cur -1, and Space would index an empty vector.
    if (count == 0) continue;
    switch (k) {
      case key::Up:
        if (cur > 0) --cur;
        else if (allFit) cur = count - 1;
        break;
      case key::Down:
        if (cur < count - 1) ++cur;
        else if (allFit) cur = 0;
        break;
      case key::MouseUp:
        if (cur > 0) --cur;
        break;
      case key::MouseDown:
        if (cur < count - 1) ++cur;
        break;
      case key::Home: cur = 0; break;
      case key::End: cur = count - 1; break;
      case key::PgUp:
        // Highlight and view move together, so the lit row stays in place until an end is reached.
        // With 25 items, PgDn from index 3 gives 13 with top 10, then 23 with top held at 15.
        cur = std::max(cur - l.rows, 0);
        top = std::max(top - l.rows, 0);
        break;
      case key::PgDn:
        cur = std::min(cur + l.rows, count - 1);
        top = std::min(top + l.rows, maxTop);
        break;
      case key::Space:
        // The marks live only as long as this call.
        checked[static_cast<std::size_t>(cur)] = !checked[static_cast<std::size_t>(cur)];
        break;
      default: break;
    }
    show();
  }
}

Pointed PointedAt(const Toolkit& tk, const InputEvent& in, const std::vector<ChoiceSpot>& spots,
                  int& index) {
  // NotPointing leaves the event to the caller's usual handling; the right button goes this way so
  // that it can still leave a widget.
  if (!tk.PointAndClick() || !in.IsMouse() || !in.IsNamed() || in.code == key::RightButton)
    return Pointed::NotPointing;
  // Motion is swallowed here, so the highlight does not follow the mouse in this mode.
  if (in.code != key::LeftButton) return Pointed::Nothing;
  for (size_t i = 0; i < spots.size(); ++i) {
    const ChoiceSpot& s = spots[i];
    // Both end columns belong to the spot. index is written only on a hit.
    if (in.row == s.row && in.col >= s.col1 && in.col <= s.col2) {
      index = static_cast<int>(i);
      return Pointed::Chosen;
    }
  }
  return Pointed::Nothing;
}

StopStep StopStepOf(const InputEvent& in) {
  // A typed character can share its code with a special key: 200 is both ╚ and Up. Only a named
  // event may count as a step.
  if (!in.IsNamed()) return StopStep::None;
  switch (in.code) {
    case key::Left:
    case key::Up:
    case key::MouseUp:
    case key::MouseLeft: return StopStep::Back;
    case key::Right:
    case key::Down:
    case key::MouseDown:
    case key::MouseRight:
    case key::Space: return StopStep::Forward;
    case key::Enter:
    case key::LeftButton: return StopStep::Choose;
    default: return StopStep::None;
  }
}

}  // namespace quill
