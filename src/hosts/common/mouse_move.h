// A mouse movement as a KeyCode: by its main direction, vertical on a tie;
// and a pointer's positions over the screen as such moves.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace quill {

// The KeyCode of a move by (dx, dy) cells; not both zero.
inline uint8_t MouseMoveKey(int dx, int dy) {
  if (std::abs(dy) >= std::abs(dx)) return dy < 0 ? key::MouseUp : key::MouseDown;
  return dx < 0 ? key::MouseLeft : key::MouseRight;
}

// A pointer over the screen (the window's, the web page's) in cells. A move
// counts once the pointer is in another cell and half a cell or more from
// where the last one counted: a bumped mouse resting on a cell's edge does
// not move the highlight. The first position only places the mouse.
class PointerCells {
 public:
  // The pointer at (x, y) cells from the screen's top-left corner,
  // unrounded; the move's KeyCode when it counts.
  std::optional<uint8_t> MoveTo(double x, double y) {
    const int col = std::clamp(static_cast<int>(std::floor(x)) + 1, 1, kScreenCols);
    const int row = std::clamp(static_cast<int>(std::floor(y)) + 1, 1, kScreenRows);
    std::optional<uint8_t> move;
    if (col_ > 0 && (col != col_ || row != row_)) {
      if (std::abs(x - fromX_) < 0.5 && std::abs(y - fromY_) < 0.5) return std::nullopt;
      move = MouseMoveKey(col - col_, row - row_);
    }
    col_ = col;
    row_ = row;
    fromX_ = x;
    fromY_ = y;
    return move;
  }

 private:
  int col_ = -1;
  int row_ = -1;
  double fromX_ = 0, fromY_ = 0;  // where the pointer was, in cells, when its last move counted
};

}  // namespace quill
