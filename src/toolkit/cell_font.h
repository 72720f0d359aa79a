// The glyphs of the text screen's pictures (the window host, and the
// toolchain's rendered pages): an 8 x 16 bitmap for every code page 437
// byte, taken at run time from a font of the system through the code-page
// table (each code's Unicode character looked up in the font). Nothing of a
// font is built into the programs.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quill {

// GNU Unifont's 8 x 16 glyphs, from the Debian package "unifont".
constexpr const char* kDefaultFontPath = "/usr/share/unifont/unifont.hex";
constexpr const char* kDefaultFontPackage = "unifont";

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

struct CellFont {
  // rows[code][y]: bit 7 is the leftmost pixel.
  std::array<std::array<uint8_t, kGlyphHeight>, 256> rows{};
  bool Pixel(uint8_t code, int x, int y) const { return (rows[code][y] >> (7 - x)) & 1; }
};

struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a font: Unifont's .hex format (8 x 16 glyphs, and 16 x 16 ones
// narrowed by pairs of columns), or a PC screen font (.psf, versions 1 and
// 2, 8 x 16, with its Unicode table, or without one in code page order);
// either may be gzip-compressed. Throws FontError, naming the file, when it
// cannot be read, is of neither kind, or lacks a glyph the code page needs.
CellFont LoadCellFont(const std::string& path);

}  // namespace quill
