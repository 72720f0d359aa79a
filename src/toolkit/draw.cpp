// Direct writes: text at a position or at the cursor, areas, boxes, lines and
// the cursor. Every loop runs over the part of its range that lies on the
// screen, so huge or negative coordinates cost nothing and write nothing.
#include <algorithm>

#include "toolkit/toolkit.h"

namespace quill {

namespace {

// Coordinates are limited to this band before any arithmetic, so that
// x + 1 or x2 - x1 can never overflow; the visible result is the same.
constexpr int kFar = 1 << 20;
int Lim(int v) { return std::clamp(v, -kFar, kFar); }

// Limits the corners of a box; false when it is inverted.
bool LimitBox(int& x1, int& y1, int& x2, int& y2) {
  x1 = Lim(x1);
  y1 = Lim(y1);
  x2 = Lim(x2);
  y2 = Lim(y2);
  return x1 <= x2 && y1 <= y2;
}

struct BoxChars {
  uint8_t tl, tr, bl, br, h, v;
};

BoxChars BoxStyle(int style) {
  switch (style) {
    case 0: return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1: return {218, 191, 192, 217, 196, 179};
    case 2: return {201, 187, 200, 188, 205, 186};
    case 3: return {214, 183, 211, 189, 196, 186};
    case 4: return {213, 184, 212, 190, 205, 179};
    default: {
      uint8_t c = static_cast<uint8_t>(style & 0xFF);
      return {c, c, c, c, c, c};
    }
  }
}

}  // namespace

void Toolkit::PutCell(int col, int row, uint8_t ch, uint8_t attr) {
  screen_.Set(col, row, Cell{ch, attr});
}

void Toolkit::PutText(int col, int row, int fg, int bg, std::string_view text) {
  col = Lim(col);
  row = Lim(row);
  if (row < 1 || row > kScreenRows) return;
  // Only the characters that land on columns 1..80 are written.
  screen_.WriteRow(col, row, text.substr(0, kScreenCols), MakeAttr(fg, bg));
}

void Toolkit::PutChars(int col, int row, std::string_view text) {
  col = Lim(col);
  row = Lim(row);
  if (row < 1 || row > kScreenRows) return;
  const int n = static_cast<int>(std::min<size_t>(text.size(), kScreenCols));
  const int first = std::max(0, 1 - col);
  const int last = std::min(n, kScreenCols + 1 - col);
  for (int i = first; i < last; ++i) {
    Cell c = screen_.At(col + i, row);
    c.ch = static_cast<uint8_t>(text[i]);
    screen_.Set(col + i, row, c);
  }
}

void Toolkit::SetCursorWriteColours(int fg, int bg) {
  cursorWriteAttr_ = MakeAttr(fg, bg);
}

// Writes at the cursor the way text memory is laid out: a character beyond
// column 80 lands in column 1 of the next row; nothing goes past the last
// cell. The cursor then stands behind the text (kept on the screen), or at
// column 1 of the row below the last one written when `lineEnd` is set.
void Toolkit::WriteAtCursor(std::string_view text, size_t limit, bool lineEnd) {
  const CursorState cur = screen_.Cursor();
  int pos = (cur.row - 1) * kScreenCols + (cur.col - 1);
  const size_t n = std::min(text.size(), limit);
  size_t i = 0;
  // A cursor before the first cell (only a restored or hand-set one can be)
  // writes nothing until the text reaches the first cell.
  if (pos < 0) {
    const size_t lost = std::min(n, static_cast<size_t>(-int64_t{pos}));
    i = lost;
    pos += static_cast<int>(lost);
  }
  // One run per row: the text up to the row's end, then on from column 1.
  while (i < n && pos < kScreenCells) {
    const int col = pos % kScreenCols;
    const size_t run = std::min(n - i, static_cast<size_t>(kScreenCols - col));
    screen_.WriteRow(col + 1, pos / kScreenCols + 1, text.substr(i, run), cursorWriteAttr_);
    i += run;
    pos += static_cast<int>(run);
  }
  CursorState next = cur;
  if (lineEnd) {
    const int lastRow = n == 0 ? cur.row : (pos - 1) / kScreenCols + 1;
    next.col = 1;
    next.row = std::min(lastRow + 1, kScreenRows);
  } else {
    pos = std::min(pos, kScreenCells - 1);
    next.col = pos % kScreenCols + 1;
    next.row = pos / kScreenCols + 1;
  }
  screen_.SetCursor(next);
}

void Toolkit::PutTextAtCursor(std::string_view text) {
  WriteAtCursor(text, text.size(), false);
}

void Toolkit::PutLineAtCursor(std::string_view text) {
  WriteAtCursor(text, kScreenCols, true);
}

void Toolkit::RepeatChar(int count, uint8_t ch) {
  if (count <= 0) return;
  // More than a screenful cannot show more than a screenful.
  char buf[kScreenCells];
  const int n = std::min(count, kScreenCells);
  std::fill_n(buf, n, static_cast<char>(ch));
  WriteAtCursor(std::string_view(buf, n), n, false);
}

void Toolkit::PaintArea(int x1, int y1, int x2, int y2, int fg, int bg,
                        uint8_t code) {
  const int c1 = std::max(x1, 1), c2 = std::min(x2, kScreenCols);
  const int r1 = std::max(y1, 1), r2 = std::min(y2, kScreenRows);
  const Cell cell{code, MakeAttr(fg, bg)};
  for (int r = r1; r <= r2 && c1 <= c2; ++r) screen_.FillRow(c1, r, c2 - c1 + 1, cell);
}

void Toolkit::ClearArea(int x1, int y1, int x2, int y2, int fg, int bg) {
  PaintArea(x1, y1, x2, y2, fg, bg, ' ');
}

void Toolkit::SetAreaColours(int x1, int y1, int x2, int y2, int fg, int bg) {
  const int c1 = std::max(x1, 1), c2 = std::min(x2, kScreenCols);
  const int r1 = std::max(y1, 1), r2 = std::min(y2, kScreenRows);
  const uint8_t attr = MakeAttr(fg, bg);
  for (int r = r1; r <= r2 && c1 <= c2; ++r) screen_.SetRowColours(c1, r, c2 - c1 + 1, attr);
}

void Toolkit::ClearRow(int row, int fg, int bg) {
  ClearArea(1, row, kScreenCols, row, fg, bg);
}

void Toolkit::DrawBox(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  if (!LimitBox(x1, y1, x2, y2)) return;
  const BoxChars b = BoxStyle(style);
  const uint8_t attr = MakeAttr(fg, bg);
  // Each cell gets its writes in the same order as one at a time would
  // (the edges before the corners), so the cells and the damage are alike.
  const int c1 = std::max(x1 + 1, 1), c2 = std::min(x2 - 1, kScreenCols);
  if (c1 <= c2) {
    screen_.FillRow(c1, y1, c2 - c1 + 1, Cell{b.h, attr});
    screen_.FillRow(c1, y2, c2 - c1 + 1, Cell{b.h, attr});
  }
  const int r1 = std::max(y1 + 1, 1), r2 = std::min(y2 - 1, kScreenRows);
  for (int r = r1; r <= r2; ++r) {
    PutCell(x1, r, b.v, attr);
    PutCell(x2, r, b.v, attr);
  }
  PutCell(x1, y1, b.tl, attr);
  PutCell(x2, y1, b.tr, attr);
  PutCell(x1, y2, b.bl, attr);
  PutCell(x2, y2, b.br, attr);
}

void Toolkit::DrawFilledBox(int x1, int y1, int x2, int y2, int fg, int bg,
                            int style) {
  if (!LimitBox(x1, y1, x2, y2)) return;
  ClearArea(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fg, bg);
  DrawBox(x1, y1, x2, y2, fg, bg, style);
}

// The box grows from its centre: each step draws a larger filled box, shows
// it and waits a few milliseconds; the last step is the box itself.
void Toolkit::DrawGrowingBox(int x1, int y1, int x2, int y2, int fg, int bg,
                             int style) {
  if (!LimitBox(x1, y1, x2, y2)) return;
  const int64_t halfW = (int64_t{x2} - x1) / 2, halfH = (int64_t{y2} - y1) / 2;
  const int64_t steps = std::clamp<int64_t>(std::max(halfW, halfH), 1, kGrowSteps);
  const int64_t midL = (int64_t{x1} + x2) / 2, midR = (int64_t{x1} + x2 + 1) / 2;
  const int64_t midT = (int64_t{y1} + y2) / 2, midB = (int64_t{y1} + y2 + 1) / 2;
  for (int64_t k = 1; k < steps; ++k) {
    const int l = static_cast<int>(midL - (midL - x1) * k / steps);
    const int r = static_cast<int>(midR + (x2 - midR) * k / steps);
    const int t = static_cast<int>(midT - (midT - y1) * k / steps);
    const int b = static_cast<int>(midB + (y2 - midB) * k / steps);
    DrawFilledBox(l, t, r, b, fg, bg, style);
    Delay(kGrowStepMs);
  }
  DrawFilledBox(x1, y1, x2, y2, fg, bg, style);
  Flush();
}

void Toolkit::DrawHorizontalLine(int x1, int x2, int row, int fg, int bg,
                                 int style) {
  const bool dbl = style == 2 || style == 4 || style == 7 || style == 9;
  PaintArea(std::min(x1, x2), row, std::max(x1, x2), row, fg, bg, dbl ? 205 : 196);
}

void Toolkit::DrawVerticalLine(int col, int y1, int y2, int fg, int bg,
                               int style) {
  const bool dbl = style == 2 || style == 4;
  PaintArea(col, std::min(y1, y2), col, std::max(y1, y2), fg, bg, dbl ? 186 : 179);
}

void Toolkit::MoveCursor(int col, int row) {
  CursorState c = screen_.Cursor();
  c.col = std::clamp(col, 1, kScreenCols);
  c.row = std::clamp(row, 1, kScreenRows);
  screen_.SetCursor(c);
}

void Toolkit::ShowCursor() {
  CursorState c = screen_.Cursor();
  c.visible = true;
  screen_.SetCursor(c);
}

void Toolkit::HideCursor() {
  CursorState c = screen_.Cursor();
  c.visible = false;
  screen_.SetCursor(c);
}

}  // namespace quill
