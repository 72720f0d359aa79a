// A mouse movement as a KeyCode: by its main direction, vertical on a tie.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "toolkit/toolkit.h"

namespace quill {

// The KeyCode of a move by (dx, dy) cells; not both zero.
inline uint8_t MouseMoveKey(int dx, int dy) {
  if (std::abs(dy) >= std::abs(dx)) return dy < 0 ? key::MouseUp : key::MouseDown;
  return dx < 0 ? key::MouseLeft : key::MouseRight;
}

}  // namespace quill
