// Screen rectangles as the display commands take them from a script line:
// clipped to the 80 x 25 screen, and empty when given inverted or lying
// wholly off the screen. Shared by the "#H", "#B", "#E" and "#S" handlers.
#pragma once

#include <algorithm>
#include <string>

#include "state/state.h"
#include "present/text.h"
#include "toolkit/screen.h"

namespace quill {

struct ScreenRect {
  int x1 = 1, y1 = 1, x2 = 1, y2 = 1;
};

// Clips `r` to the screen; false when nothing of it is left.
inline bool ClipToScreen(ScreenRect& r) {
  r.x1 = std::max(r.x1, 1);
  r.y1 = std::max(r.y1, 1);
  r.x2 = std::min(r.x2, kScreenCols);
  r.y2 = std::min(r.y2, kScreenRows);
  return r.x1 <= r.x2 && r.y1 <= r.y2;
}

// Reads (x1, y1) and (x2, y2) from the front of CurrentLine.
inline ScreenRect ReadRect(LessonState& s) {
  ScreenRect r;
  ReadNumberPair(s);
  r.x1 = s.PairFirst;
  r.y1 = s.PairSecond;
  ReadNumberPair(s);
  r.x2 = s.PairFirst;
  r.y2 = s.PairSecond;
  return r;
}

inline int ClampCol(int col) { return std::clamp(col, 1, kScreenCols); }
inline int ClampRow(int row) { return std::clamp(row, 1, kScreenRows); }

// Takes the letter at the front of CurrentLine (0 when it is empty), then
// removes everything up to and including the first comma; with no comma
// nothing is removed.
inline char TakeLetter(LessonState& s) {
  const char c = s.CurrentLine.empty() ? '\0' : s.CurrentLine.front();
  const auto comma = s.CurrentLine.find(',');
  if (comma != std::string::npos) s.CurrentLine.erase(0, comma + 1);
  return c;
}

}  // namespace quill
