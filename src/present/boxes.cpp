// "#H" areas, lines, pointers and highlights; "#B" boxes filled with the
// script lines that follow the command, lasting ("#BN") or popped up until a
// key or about a minute has passed ("#BO").
#include "present/boxes.h"

#include <algorithm>
#include <string_view>

#include "state/chapter.h"
#include "present/rect_clip.h"
#include "present/text.h"
#include "present/timing.h"

namespace quill {

namespace {

// "#HF": fill a rectangle with one character; NormalColours afterwards.
void FillArea(LessonState& s) {
  ScreenRect r = ReadRect(s);
  ReadNumber(s);
  const uint8_t code = s.SingleNumber;
  ReadColourPair(s, 7, 0);
  if (ClipToScreen(r)) s.tk.PaintArea(r.x1, r.y1, r.x2, r.y2, s.TextColour, s.BackColour, code);
  SetColours(s, s.NormalColours.fg, s.NormalColours.bg);
}

// "#HH": a line on one row between two columns, in either order.
void HorizontalLine(LessonState& s) {
  const uint8_t fg0 = s.TextColour, bg0 = s.BackColour;
  ReadNumberPair(s);
  const int xa = s.PairFirst, row = s.PairSecond;
  ReadNumberPair(s);
  const int xb = s.PairFirst, style = s.PairSecond;
  ReadColourPair(s, 15, 0);
  const int lo = std::max(std::min(xa, xb), 1);
  const int hi = std::min(std::max(xa, xb), kScreenCols);
  if (lo <= hi && row >= 1 && row <= kScreenRows)
    s.tk.DrawHorizontalLine(lo, hi, row, s.TextColour, s.BackColour, style);
  SetColours(s, fg0, bg0);
}

// "#HV": a line in one column between two rows, in either order.
void VerticalLine(LessonState& s) {
  const uint8_t fg0 = s.TextColour, bg0 = s.BackColour;
  ReadNumberPair(s);
  const int col = s.PairFirst, ya = s.PairSecond;
  ReadNumberPair(s);
  const int yb = s.PairFirst, style = s.PairSecond;
  ReadColourPair(s, 15, 0);
  const int lo = std::max(std::min(ya, yb), 1);
  const int hi = std::min(std::max(ya, yb), kScreenRows);
  if (lo <= hi && col >= 1 && col <= kScreenCols)
    s.tk.DrawVerticalLine(col, lo, hi, s.TextColour, s.BackColour, style);
  SetColours(s, fg0, bg0);
}

// The glyph of a pointer shape ("A" arrow, "T" triangle) and direction
// ("U", "D", "L", "R"); 0 for none.
uint8_t PointerGlyph(char shape, char direction) {
  int i;
  switch (direction) {
    case 'U': i = 0; break;
    case 'D': i = 1; break;
    case 'L': i = 2; break;
    case 'R': i = 3; break;
    default: return 0;
  }
  static constexpr uint8_t kArrows[4] = {24, 25, 27, 26};     // ↑ ↓ ← →
  static constexpr uint8_t kTriangles[4] = {30, 31, 17, 16};  // ▲ ▼ ◄ ►
  if (shape == 'A') return kArrows[i];
  if (shape == 'T') return kTriangles[i];
  return 0;
}

// "#HP": one arrow or triangle written at (x, y) through the ordinary text
// output, so the background shows modulo 8 and the cursor ends behind it.
void Pointer(LessonState& s) {
  const uint8_t fg0 = s.TextColour, bg0 = s.BackColour;
  const char shape = TakeLetter(s);
  const char direction = TakeLetter(s);
  ReadNumberPair(s);
  s.tk.MoveCursor(ClampCol(s.PairFirst), ClampRow(s.PairSecond));
  ReadColourPair(s, 15, 12);
  if (const uint8_t glyph = PointerGlyph(shape, direction); glyph != 0) {
    const char text[1] = {static_cast<char>(glyph)};
    s.tk.MessageWrite(std::string_view(text, 1));
    // At column 80 the cursor moves on to column 1 of the next row, as other
    // writes at the cursor do, so the next text does not overwrite it (on
    // the last cell of the screen it stays).
    if (s.tk.CursorColumn() == kScreenCols && s.tk.CursorRow() < kScreenRows)
      s.tk.MoveCursor(1, s.tk.CursorRow() + 1);
  }
  SetColours(s, fg0, bg0);
}

// "#HS": recolour a rectangle, keeping its characters; the colours stay.
void HighlightArea(LessonState& s) {
  ScreenRect r = ReadRect(s);
  ReadColourPair(s, s.NormalColours.fg, s.NormalColours.bg);
  if (ClipToScreen(r)) s.tk.SetAreaColours(r.x1, r.y1, r.x2, r.y2, s.TextColour, s.BackColour);
}

struct BoxArgs {
  ScreenRect r;
  bool shown = false;  // the rectangle has something on the screen
  uint8_t style = 0, grow = 0, centre = 0, lines = 0;
};

BoxArgs ReadBoxArgs(LessonState& s) {
  BoxArgs b;
  b.r = ReadRect(s);
  ReadNumber(s);
  b.style = s.SingleNumber;
  ReadNumber(s);
  b.grow = s.SingleNumber;
  ReadNumber(s);
  b.centre = s.SingleNumber;
  ReadNumber(s);
  b.lines = s.SingleNumber;
  ReadColourPair(s, s.TextColour, s.BackColour);
  b.shown = ClipToScreen(b.r);
  return b;
}

// Reads the box's lines from the script and writes them from column x1 + 2,
// one row below the top edge, centred between the sides when asked. The
// lines are written whatever the box drew: an inverted box draws no box but
// still shows its lines there, uncentred (it has no width to centre in).
void WriteBoxLines(LessonState& s, const BoxArgs& b) {
  s.CursorX = static_cast<uint8_t>(ClampCol(b.r.x1 + 2));
  s.CursorY = static_cast<uint8_t>(ClampRow(b.r.y1 + 1));
  s.tk.MoveCursor(s.CursorX, s.CursorY);
  for (int i = 0; i < b.lines; ++i) {
    ReadScriptLine(s);
    if (b.centre == 1 && b.shown) CentreLine(s, static_cast<uint8_t>(b.r.x2 - b.r.x1 - 2));
    RenderTextLine(s);
  }
}

// "#BN": a lasting box with text.
void LastingBox(LessonState& s) {
  const uint8_t fg0 = s.TextColour, bg0 = s.BackColour;
  const BoxArgs b = ReadBoxArgs(s);
  if (b.shown) {
    const ScreenRect& r = b.r;
    if (b.grow == 0)
      s.tk.DrawFilledBox(r.x1, r.y1, r.x2, r.y2, s.TextColour, s.BackColour, b.style);
    else if (b.grow == 1)
      s.tk.DrawGrowingBox(r.x1, r.y1, r.x2, r.y2, s.TextColour, s.BackColour, b.style);
  }
  WriteBoxLines(s, b);
  SetColours(s, fg0, bg0);
}

// "#BO": a pop-up box over the page. The window saves what lies beneath with
// the cursor at (5, 4); after the wait closing it gives both back.
void PopUpBox(LessonState& s) {
  const uint8_t fg0 = s.TextColour, bg0 = s.BackColour;
  const BoxArgs b = ReadBoxArgs(s);
  s.tk.ClearTypeAhead();
  s.tk.MoveCursor(5, 4);
  const ScreenRect& r = b.r;
  const int windowsBefore = s.tk.OpenWindowCount();
  // A shadow needs a column to the left of the box: at column 1 the styles
  // 5..9 are border characters like any other number.
  const bool plainBorder = b.style >= 5 && b.style <= 9 && r.x1 <= 1;
  const int openStyle = plainBorder ? 0 : b.style;
  if (b.shown && b.grow == 0)
    s.tk.OpenWindow(r.x1, r.y1, r.x2, r.y2, s.TextColour, s.BackColour, openStyle);
  else if (b.shown && b.grow == 1)
    s.tk.OpenGrowingWindow(r.x1, r.y1, r.x2, r.y2, s.TextColour, s.BackColour, openStyle);
  const bool opened = s.tk.OpenWindowCount() > windowsBefore;
  if (opened && plainBorder)
    s.tk.DrawBox(r.x1, r.y1, r.x2, r.y2, s.TextColour, s.BackColour, b.style);
  WriteBoxLines(s, b);
  SetColours(s, fg0, bg0);
  TimedWait(s, 60000);
  // Close only the window this box opened, never one that was open before.
  if (opened) s.tk.CloseWindow();
}

}  // namespace

void HighlightCommand(LessonState& s) {
  switch (TakeLetter(s)) {
    case 'F': FillArea(s); break;
    case 'H': HorizontalLine(s); break;
    case 'V': VerticalLine(s); break;
    case 'P': Pointer(s); break;
    case 'S': HighlightArea(s); break;
    default: break;
  }
}

void BoxCommand(LessonState& s) {
  switch (TakeLetter(s)) {
    case 'N': LastingBox(s); break;
    case 'O': PopUpBox(s); break;
    default: break;
  }
}

}  // namespace quill
