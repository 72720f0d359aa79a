// The look of the text screen that every picture of it shares: the sixteen
// colours of the text palette, and the ninth pixel column of a 9 x 16 cell.
#pragma once

#include <cstdint>

namespace quill {

// The text palette as 0xRRGGBB: the low intensity colours at two thirds,
// the bright ones with a third added, and colour 6 brown, not dark yellow.
constexpr uint32_t kTextPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A cell is nine pixels wide: the eight of its glyph and a ninth, which the
// line-drawing characters 192..223 fill from their eighth, as text screens
// did, so that their lines join; for every other character it is blank.
constexpr int kCellPixelsWide = 9;
constexpr int kCellPixelsHigh = 16;
constexpr bool ExtendsRight(uint8_t ch) { return ch >= 192 && ch <= 223; }

}  // namespace quill
