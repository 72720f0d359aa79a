// How a cell's attribute looks on a screen: the 16 colours of the text
// palette, and what bit 7 does under the reader's blink setting. Shared by
// the hosts that draw, so that every host shows a lesson alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "toolkit/palette.h"

namespace quill {

// --blink: on blinks the characters whose attribute has bit 7 set; bright
// shows bit 7 as a bright background instead (a text screen set to sixteen
// background colours); off shows those characters steady.
enum class BlinkMode { On, Bright, Off };

std::optional<BlinkMode> ParseBlinkMode(std::string_view text);

struct CellLook {
  uint8_t fg = 7;       // 0..15
  uint8_t bg = 0;       // 0..15 (8..15 only under BlinkMode::Bright)
  bool blinks = false;  // the characters blink (BlinkMode::On only)
};

constexpr CellLook LookOf(uint8_t attr, BlinkMode mode) {
  CellLook look;
  look.fg = attr & 15;
  look.bg = (attr >> 4) & 7;
  if (attr & 0x80) {
    if (mode == BlinkMode::On) look.blinks = true;
    if (mode == BlinkMode::Bright) look.bg = static_cast<uint8_t>(look.bg + 8);
  }
  return look;
}

// One blink phase lasts this long: a full cycle of about 1.9 Hz, as on a
// text screen. The cursor blinks twice as fast.
constexpr int kBlinkPhaseMs = 267;
constexpr int kCursorPhaseMs = 133;

}  // namespace quill
