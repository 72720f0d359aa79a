// How each code-page-437 byte is drawn on a terminal: its Unicode glyph on a
// UTF-8 terminal, otherwise a line-drawing (ACS) character or a plain ASCII
// stand-in, so that a box never turns into stray bytes.
#pragma once

#include <cstdint>

namespace quill {

struct TerminalGlyph {
  wchar_t ch = L' ';
  bool acs = false;  // `ch` is the key of the terminal's line-drawing set
};

// `unicode`: the terminal shows UTF-8 and every glyph is one column wide.
TerminalGlyph GlyphFor(uint8_t code, bool unicode);

// The ASCII stand-in of a code (its own character for 32..126).
char AsciiFallback(uint8_t code);

}  // namespace quill
