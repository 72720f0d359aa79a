// The 8 x 8 glyphs of the big letters, one for each of the 256 codes, in the
// shapes code page 437 gives the characters. Row 0 is the top; in each row
// byte bit 7 is the leftmost pixel and bit 0 the rightmost.
#pragma once

#include <array>
#include <cstdint>

namespace quill {

using Glyph = std::array<uint8_t, 8>;

const Glyph& BigGlyph(uint8_t code);

}  // namespace quill
