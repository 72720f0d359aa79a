// pack_font FONT OUT.cpp: writes the glyphs the player needs of an 8 x 16
// font (Unifont's .hex, or a .psf; what the window host reads) as the
// definition of kPackedGlyphs for the web build. Run at build time, on the
// build machine.
#include <cstdio>
#include <fstream>
#include <string>

#include "toolkit/cell_font.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: pack_font FONT OUT.cpp\n", stderr);
    return 2;
  }
  quill::CellFont font;
  try {
    font = quill::LoadCellFont(argv[1]);
  } catch (const quill::FontError& e) {
    std::fprintf(stderr, "pack_font: %s (the Debian package %s has the default font)\n", e.what(),
                 quill::kDefaultFontPackage);
    return 1;
  }
  std::string out =
      "// Generated at build time by pack_font from " + std::string(argv[1]) + ".\n"
      "#include \"hosts/web/packed_font.h\"\n\n"
      "namespace quill {\n\nconst GlyphRows kPackedGlyphs = {{\n";
  char hex[8];
  for (int code = 0; code < 256; ++code) {
    out += "    {{";
    for (int y = 0; y < quill::kGlyphHeight; ++y) {
      std::snprintf(hex, sizeof hex, "%s0x%02X", y ? ", " : "", font.rows[code][y]);
      out += hex;
    }
    out += "}},\n";
  }
  out += "}};\n\n}  // namespace quill\n";
  std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
  f << out;
  if (!f.flush()) {
    std::fprintf(stderr, "pack_font: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
