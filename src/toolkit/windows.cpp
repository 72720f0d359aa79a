// Pop-up windows: each saves what lies beneath it (its shadow included) and
// the cursor, and gives both back when it is closed, last opened first.
#include <algorithm>

#include "toolkit/toolkit.h"

namespace quill {

namespace {
constexpr uint8_t kShadowChar = 219;  // a full block
constexpr uint8_t kShadowAttr = 0x08; // dark grey on black
}  // namespace

void Toolkit::OpenWindow(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  OpenWindowImpl(x1, y1, x2, y2, fg, bg, style, false);
}

void Toolkit::OpenGrowingWindow(int x1, int y1, int x2, int y2, int fg, int bg,
                                int style) {
  OpenWindowImpl(x1, y1, x2, y2, fg, bg, style, true);
}

// Styles 5..9 are styles 0..4 with a shadow: the column left of the box,
// from the second row of the box to one row below it, and the row below the
// box, from that column to the box's second-to-last column. So the shadow
// falls down and to the left, and the box's bottom-right corner stands free.
void Toolkit::OpenWindowImpl(int x1, int y1, int x2, int y2, int fg, int bg,
                             int style, bool growing) {
  if (static_cast<int>(windows_.size()) >= kMaxWindows) return;
  // Far-off coordinates are pulled in so that the arithmetic below cannot
  // overflow; what is visible stays the same.
  constexpr int kFar = 1 << 20;
  x1 = std::clamp(x1, -kFar, kFar);
  y1 = std::clamp(y1, -kFar, kFar);
  x2 = std::clamp(x2, -kFar, kFar);
  y2 = std::clamp(y2, -kFar, kFar);
  const bool shadow = style >= 5 && style <= 9;
  const int boxStyle = shadow ? style - 5 : style;

  Window w;
  w.cursor = screen_.Cursor();
  const bool drawable = x2 >= x1 && y2 >= y1;
  // The saved rectangle: the box and its shadow, cut down to the screen.
  const int64_t sx1 = shadow ? int64_t{x1} - 1 : x1;
  const int64_t sy2 = shadow ? int64_t{y2} + 1 : y2;
  w.x1 = static_cast<int>(std::max<int64_t>(sx1, 1));
  w.y1 = std::max(y1, 1);
  w.x2 = std::min(x2, kScreenCols);
  w.y2 = static_cast<int>(std::min<int64_t>(sy2, kScreenRows));
  if (!drawable || w.x2 < w.x1 || w.y2 < w.y1) {
    w.x2 = w.x1 - 1;  // nothing beneath to keep
  } else {
    w.saved.reserve(static_cast<size_t>(w.x2 - w.x1 + 1) * (w.y2 - w.y1 + 1));
    for (int r = w.y1; r <= w.y2; ++r)
      for (int c = w.x1; c <= w.x2; ++c) w.saved.push_back(screen_.At(c, r));
  }
  windows_.push_back(std::move(w));
  if (!drawable) return;

  if (growing)
    DrawGrowingBox(x1, y1, x2, y2, fg, bg, boxStyle);
  else
    DrawFilledBox(x1, y1, x2, y2, fg, bg, boxStyle);
  if (shadow) {
    const int64_t sc = int64_t{x1} - 1;
    if (sc >= 1) {
      PaintArea(static_cast<int>(sc), y1 + 1, static_cast<int>(sc),
                static_cast<int>(std::min<int64_t>(sy2, kScreenRows)), kShadowAttr & 15,
                kShadowAttr >> 4, kShadowChar);
    }
    if (sy2 <= kScreenRows) {
      PaintArea(static_cast<int>(std::max<int64_t>(sc, 1)), static_cast<int>(sy2),
                x2 - 1, static_cast<int>(sy2), kShadowAttr & 15, kShadowAttr >> 4,
                kShadowChar);
    }
  }
  if (growing) Flush();
}

void Toolkit::CloseWindow() {
  if (windows_.empty()) return;
  const Window& w = windows_.back();
  size_t i = 0;
  for (int r = w.y1; r <= w.y2 && w.x2 >= w.x1; ++r)
    for (int c = w.x1; c <= w.x2; ++c) screen_.Set(c, r, w.saved[i++]);
  screen_.SetCursor(w.cursor);
  pendingWrap_ = false;
  windows_.pop_back();
}

}  // namespace quill
