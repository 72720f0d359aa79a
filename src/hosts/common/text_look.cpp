/*
 * Maps the exact, case-sensitive words on, bright and off to a blink mode; other text gives
 * nullopt.
 */
#include "hosts/common/text_look.h"

namespace quill {

std::optional<BlinkMode> ParseBlinkMode(std::string_view text) {
  if (text == "on") return BlinkMode::On;
  if (text == "bright") return BlinkMode::Bright;
  if (text == "off") return BlinkMode::Off;
  return std::nullopt;
}

}  // namespace quill
