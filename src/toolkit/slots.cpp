// The ten screen slots, the slides that bring a slot back step by step, and
// the copy, move and scroll primitives on rectangles of the screen.
#include <algorithm>

#include "toolkit/toolkit.h"

namespace quill {

namespace {

bool ValidSlot(int n) { return n >= 1 && n <= kScreenSlots; }

// A rectangle cut down to the screen; empty when nothing of it is on it.
struct Rect {
  int c1, r1, c2, r2;
  bool Empty() const { return c2 < c1 || r2 < r1; }
};

Rect Clip(int x1, int y1, int x2, int y2) {
  return {std::max(x1, 1), std::max(y1, 1), std::min(x2, kScreenCols),
          std::min(y2, kScreenRows)};
}

const Cell& SlotCell(const SavedScreen& s, int col, int row) {
  return s.cells[(row - 1) * kScreenCols + (col - 1)];
}

// Writes the cells of `src` in `from` to the screen, moved by (dx, dy);
// cells that would land off the screen are dropped.
void PutShifted(TextScreen& screen, const SavedScreen& from, const Rect& src, int64_t dx,
                int64_t dy) {
  for (int r = src.r1; r <= src.r2; ++r) {
    const int64_t tr = r + dy;
    if (tr < 1 || tr > kScreenRows) continue;
    for (int c = src.c1; c <= src.c2; ++c) {
      const int64_t tc = c + dx;
      if (tc < 1 || tc > kScreenCols) continue;
      screen.Set(static_cast<int>(tc), static_cast<int>(tr), SlotCell(from, c, r));
    }
  }
}

}  // namespace

void Toolkit::SaveScreenSlot(int n) {
  if (!ValidSlot(n)) return;
  auto& slot = slots_[n - 1];
  if (!slot) slot.emplace();
  slot->cells = screen_.Cells();
  slot->cursor = screen_.Cursor();
}

void Toolkit::RestoreScreenSlot(int n) {
  if (!SlotInUse(n)) return;
  screen_.SetAll(slots_[n - 1]->cells);
  screen_.SetCursor(slots_[n - 1]->cursor);
  pendingWrap_ = false;
}

void Toolkit::FreeScreenSlot(int n) {
  if (ValidSlot(n)) slots_[n - 1].reset();
}

bool Toolkit::SlotInUse(int n) const {
  return ValidSlot(n) && slots_[n - 1].has_value();
}

void Toolkit::RestoreSlotArea(int n, int x1, int y1, int x2, int y2, int x, int y) {
  if (!SlotInUse(n)) return;
  const SavedScreen& s = *slots_[n - 1];
  const Rect src = Clip(x1, y1, x2, y2);
  if (src.Empty()) return;
  PutShifted(screen_, s, src, int64_t{x} - x1, int64_t{y} - y1);
}

void Toolkit::SlideSlotIn(int n, int way) {
  if (!SlotInUse(n) || way < slide::FromBottom || way > slide::FromLeft) return;
  SlideSlotAreaIn(n, way, 1, 1, kScreenCols, kScreenRows);
  screen_.SetCursor(slots_[n - 1]->cursor);
  pendingWrap_ = false;
  Flush();
}

// Each step shows a growing strip of the slot's rectangle at the edge it
// enters from, then presents the screen; row steps also pause.
void Toolkit::SlideSlotAreaIn(int n, int way, int x1, int y1, int x2, int y2) {
  if (!SlotInUse(n)) return;
  const SavedScreen& s = *slots_[n - 1];
  const Rect a = Clip(x1, y1, x2, y2);
  if (a.Empty()) return;
  switch (way) {
    case slide::FromRight:  // saved columns c1..c1+k-1 at screen c2-k+1..c2
      for (int k = 1; k <= a.c2 - a.c1 + 1; ++k) {
        for (int r = a.r1; r <= a.r2; ++r)
          for (int i = 0; i < k; ++i)
            screen_.Set(a.c2 - k + 1 + i, r, SlotCell(s, a.c1 + i, r));
        Flush();
      }
      break;
    case slide::FromLeft:  // saved columns c..c2 at screen c1 onward
      for (int c = a.c2; c >= a.c1; --c) {
        for (int r = a.r1; r <= a.r2; ++r)
          for (int i = 0; i <= a.c2 - c; ++i)
            screen_.Set(a.c1 + i, r, SlotCell(s, c + i, r));
        Flush();
      }
      break;
    case slide::FromTop:  // saved rows r2-k+1..r2 at screen rows r1 onward
      for (int k = 1; k <= a.r2 - a.r1 + 1; ++k) {
        for (int i = 0; i < k; ++i)
          for (int c = a.c1; c <= a.c2; ++c)
            screen_.Set(c, a.r1 + i, SlotCell(s, c, a.r2 - k + 1 + i));
        Delay(kSlideRowMs);
      }
      break;
    case slide::FromBottom:  // saved rows r1..r1+(r2-r) at screen rows r onward
      for (int r = a.r2; r >= a.r1; --r) {
        for (int i = 0; i <= a.r2 - r; ++i)
          for (int c = a.c1; c <= a.c2; ++c)
            screen_.Set(c, r + i, SlotCell(s, c, a.r1 + i));
        Delay(kSlideRowMs);
      }
      break;
    default:
      break;
  }
}

void Toolkit::CopyArea(int x1, int y1, int x2, int y2, int x, int y) {
  // The source is read whole before anything is written, so overlapping
  // rectangles copy correctly.
  const Rect src = Clip(x1, y1, x2, y2);
  if (src.Empty()) return;
  SavedScreen snap;
  snap.cells = screen_.Cells();
  PutShifted(screen_, snap, src, int64_t{x} - x1, int64_t{y} - y1);
}

void Toolkit::MoveArea(int x1, int y1, int x2, int y2, int x, int y) {
  const Rect src = Clip(x1, y1, x2, y2);
  if (src.Empty()) return;
  SavedScreen snap;
  snap.cells = screen_.Cells();
  for (int r = src.r1; r <= src.r2; ++r)
    for (int c = src.c1; c <= src.c2; ++c) {
      Cell cell = screen_.At(c, r);
      cell.ch = ' ';
      screen_.Set(c, r, cell);
    }
  PutShifted(screen_, snap, src, int64_t{x} - x1, int64_t{y} - y1);
}

// One step. Cells whose source lies off the screen read as blanks keeping
// their colours, which is also what the vacated column or row gets; so a
// rectangle running off an edge scrolls like its visible part.
void Toolkit::ScrollArea(ScrollWay way, int x1, int y1, int x2, int y2) {
  const Rect a = Clip(x1, y1, x2, y2);
  if (a.Empty()) return;
  auto blank = [this](int c, int r) {
    Cell cell = screen_.At(c, r);
    cell.ch = ' ';
    screen_.Set(c, r, cell);
  };
  auto take = [this](int c, int r, int sc, int sr) {
    screen_.Set(c, r, screen_.At(sc, sr));
  };
  switch (way) {
    case ScrollWay::Left:
      for (int r = a.r1; r <= a.r2; ++r) {
        for (int c = a.c1; c < a.c2; ++c) take(c, r, c + 1, r);
        blank(a.c2, r);
      }
      break;
    case ScrollWay::Right:
      for (int r = a.r1; r <= a.r2; ++r) {
        for (int c = a.c2; c > a.c1; --c) take(c, r, c - 1, r);
        blank(a.c1, r);
      }
      break;
    case ScrollWay::Up:
      for (int r = a.r1; r < a.r2; ++r)
        for (int c = a.c1; c <= a.c2; ++c) take(c, r, c, r + 1);
      for (int c = a.c1; c <= a.c2; ++c) blank(c, a.r2);
      break;
    case ScrollWay::Down:
      for (int r = a.r2; r > a.r1; --r)
        for (int c = a.c1; c <= a.c2; ++c) take(c, r, c, r - 1);
      for (int c = a.c1; c <= a.c2; ++c) blank(c, a.r1);
      break;
  }
}

}  // namespace quill
