// "#E" erasing the screen, the page area, a rectangle or a row; "#S"
// shifting a rectangle step by step, keeping screens in the toolkit's slots
// and bringing them back, and copying or moving a rectangle.
#include "present/erase.h"

#include <string>

#include "present/rect_clip.h"
#include "present/text.h"

namespace quill {

namespace {

// Blanks the rectangle in the colours given (or NormalColours), which stay
// current, and puts the cursor on its top-left cell.
void EraseArea(LessonState& s, ScreenRect r) {
  ReadColourPair(s, s.NormalColours.fg, s.NormalColours.bg);
  if (!ClipToScreen(r)) return;
  s.tk.ClearArea(r.x1, r.y1, r.x2, r.y2, s.TextColour, s.BackColour);
  s.tk.MoveCursor(r.x1, r.y1);
}

// "#EL": with a comma the colours follow (15 on 0 when none are given);
// without one the current colours are used.
void EraseRow(LessonState& s) {
  const bool coloured = s.CurrentLine.find(',') != std::string::npos;
  ReadNumber(s);
  const int row = s.SingleNumber;
  if (coloured) ReadColourPair(s, 15, 0);
  if (row >= 1 && row <= kScreenRows) s.tk.ClearRow(row, s.TextColour, s.BackColour);
}

// --- "#SS" -----------------------------------------------------------------
// A pass is a run of single steps on two-column (or two-row) strips. A strip
// half that lies off the screen counts as blank: what moves into it is lost,
// and what moves out of it leaves blank characters, the colours kept.

constexpr int kColumnStepMs = 5;
constexpr int kRowPassMs = 500;

void BlankChars(LessonState& s, int x1, int y1, int x2, int y2) {
  const std::string blanks(static_cast<size_t>(x2 - x1 + 1), ' ');
  for (int row = y1; row <= y2; ++row) s.tk.PutChars(x1, row, blanks);
}

void ShiftLeftPass(LessonState& s, const ScreenRect& r) {
  const int y1 = std::max(r.y1, 1), y2 = std::min(r.y2, kScreenRows);
  for (int c = std::max(r.x1, 1); c <= std::min(r.x2, kScreenCols); ++c) {
    if (y1 <= y2) {
      if (c < kScreenCols) s.tk.ScrollArea(ScrollWay::Left, c, y1, c + 1, y2);
      else BlankChars(s, c, y1, c, y2);
    }
    s.tk.Delay(kColumnStepMs);
  }
}

void ShiftRightPass(LessonState& s, const ScreenRect& r) {
  const int y1 = std::max(r.y1, 1), y2 = std::min(r.y2, kScreenRows);
  for (int c = std::min(r.x2 - 2, kScreenCols - 1); c >= std::max(r.x1, 1); --c) {
    if (y1 <= y2) s.tk.ScrollArea(ScrollWay::Right, c, y1, c + 1, y2);
    s.tk.Delay(kColumnStepMs);
  }
}

void ShiftUpPass(LessonState& s, const ScreenRect& r) {
  const int x1 = std::max(r.x1, 1), x2 = std::min(r.x2, kScreenCols);
  if (x1 <= x2) {
    for (int row = std::max(r.y1, 1); row <= std::min(r.y2, kScreenRows); ++row) {
      if (row < kScreenRows) s.tk.ScrollArea(ScrollWay::Up, x1, row, x2, row + 1);
      else BlankChars(s, x1, row, x2, row);
    }
  }
  s.tk.Delay(kRowPassMs);
}

void ShiftDownPass(LessonState& s, const ScreenRect& r) {
  const int x1 = std::max(r.x1, 1), x2 = std::min(r.x2, kScreenCols);
  if (x1 <= x2) {
    for (int row = std::min(r.y2 - 2, kScreenRows - 1); row >= std::max(r.y1, 1); --row)
      s.tk.ScrollArea(ScrollWay::Down, x1, row, x2, row + 1);
  }
  s.tk.Delay(kRowPassMs);
}

void ShiftArea(LessonState& s) {
  const char direction = TakeLetter(s);
  const ScreenRect r = ReadRect(s);
  ReadNumber(s);
  const int times = s.SingleNumber;
  void (*pass)(LessonState&, const ScreenRect&) = nullptr;
  switch (direction) {
    case 'L': pass = ShiftLeftPass; break;
    case 'R': pass = ShiftRightPass; break;
    case 'U': pass = ShiftUpPass; break;
    case 'D': pass = ShiftDownPass; break;
    default: return;
  }
  for (int i = 0; i < times; ++i) pass(s, r);
}

// --- "#SK" -----------------------------------------------------------------

// The toolkit's slide for a way letter: the letter names the direction of
// movement, the toolkit's way the edge the screen enters from. -1 for none.
int SlideWay(char letter) {
  switch (letter) {
    case 'L': return slide::FromRight;
    case 'R': return slide::FromLeft;
    case 'D': return slide::FromTop;
    case 'U': return slide::FromBottom;
    default: return -1;
  }
}

// Clips the source rectangle to the screen and moves the target corner with
// it, so the cells that stay keep their places; false when nothing is left.
bool ClipSourceAndTarget(ScreenRect& r, int& x, int& y) {
  const ScreenRect given = r;
  if (!ClipToScreen(r)) return false;
  x += r.x1 - given.x1;
  y += r.y1 - given.y1;
  return true;
}

void ScreenKeep(LessonState& s) {
  const char what = TakeLetter(s);
  switch (what) {
    case 'S':
      ReadNumber(s);
      s.tk.SaveScreenSlot(s.SingleNumber);
      break;
    case 'D':
      ReadNumber(s);
      s.tk.FreeScreenSlot(s.SingleNumber);
      break;
    case 'R': {
      const char way = TakeLetter(s);
      ReadNumber(s);
      const int n = s.SingleNumber;
      if (way == 'N') s.tk.RestoreScreenSlot(n);
      else if (const int w = SlideWay(way); w >= 0) s.tk.SlideSlotIn(n, w);
      break;
    }
    case 'P': {
      const char way = TakeLetter(s);
      ReadNumber(s);
      const int n = s.SingleNumber;
      ScreenRect r = ReadRect(s);
      if (way == 'N') {
        ReadNumberPair(s);
        int x = s.PairFirst, y = s.PairSecond;
        if (ClipSourceAndTarget(r, x, y)) s.tk.RestoreSlotArea(n, r.x1, r.y1, r.x2, r.y2, x, y);
      } else if (const int w = SlideWay(way); w >= 0) {
        if (ClipToScreen(r)) s.tk.SlideSlotAreaIn(n, w, r.x1, r.y1, r.x2, r.y2);
      }
      break;
    }
    default:
      break;
  }
}

// "#SM": copy ("C") or move ("D") a rectangle so that its top-left corner
// lands on (x, y).
void ScreenMove(LessonState& s) {
  const char what = TakeLetter(s);
  if (what != 'C' && what != 'D') return;
  ScreenRect r = ReadRect(s);
  ReadNumberPair(s);
  int x = s.PairFirst, y = s.PairSecond;
  if (!ClipSourceAndTarget(r, x, y)) return;
  if (what == 'C') s.tk.CopyArea(r.x1, r.y1, r.x2, r.y2, x, y);
  else s.tk.MoveArea(r.x1, r.y1, r.x2, r.y2, x, y);
}

}  // namespace

void EraseCommand(LessonState& s) {
  const char what = s.CurrentLine.empty() ? '\0' : s.CurrentLine.front();
  if (const auto comma = s.CurrentLine.find(','); comma != std::string::npos)
    s.CurrentLine.erase(0, comma + 1);
  else
    s.CurrentLine.clear();
  switch (what) {
    case 'F': EraseArea(s, {1, 1, kScreenCols, kScreenRows}); break;
    case 'W': EraseArea(s, {1, 4, kScreenCols, kScreenRows}); break;
    case 'S': EraseArea(s, ReadRect(s)); break;
    case 'L': EraseRow(s); break;
    default: break;
  }
}

void ShiftCommand(LessonState& s) {
  switch (TakeLetter(s)) {
    case 'S': ShiftArea(s); break;
    case 'K': ScreenKeep(s); break;
    case 'M': ScreenMove(s); break;
    default: break;
  }
}

}  // namespace quill
