#include "hosts/terminal/glyphs.h"

#include <cwchar>

#include "toolkit/cp437.h"

namespace quill {
namespace {

// One printable ASCII stand-in per code: letters without their accents,
// '+' '-' '|' '=' for the lines and corners, '#' for the blocks.
constexpr char kAscii[257] =
    " oov*++*#o#mfdd*><|!PS_|^v><L-^v !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####aBGpSsutFOOd8fen=+><()/~o..vn2# ";

// The key of the terminal's line-drawing set for a glyph, 0 when it has
// none. Double and mixed lines fall back to their single-line shape.
char AcsKey(char32_t u) {
  switch (u) {
    case U'─': case U'═': return 'q';
    case U'│': case U'║': return 'x';
    case U'┌': case U'╒': case U'╓': case U'╔': return 'l';
    case U'┐': case U'╕': case U'╖': case U'╗': return 'k';
    case U'└': case U'╘': case U'╙': case U'╚': return 'm';
    case U'┘': case U'╛': case U'╜': case U'╝': return 'j';
    case U'├': case U'╞': case U'╟': case U'╠': return 't';
    case U'┤': case U'╡': case U'╢': case U'╣': return 'u';
    case U'┬': case U'╤': case U'╥': case U'╦': return 'w';
    case U'┴': case U'╧': case U'╨': case U'╩': return 'v';
    case U'┼': case U'╪': case U'╫': case U'╬': return 'n';
    case U'█': case U'▄': case U'▀': case U'▌': case U'▐': return '0';
    case U'░': return 'h';
    case U'▒': case U'▓': return 'a';
    case U'♦': return '`';
    case U'°': return 'f';
    case U'±': return 'g';
    case U'≤': return 'y';
    case U'≥': return 'z';
    case U'π': return '{';
    case U'£': return '}';
    case U'·': case U'∙': case U'•': return '~';
    case U'↑': case U'▲': return '-';
    case U'↓': case U'▼': return '.';
    case U'←': case U'◄': return ',';
    case U'→': case U'►': return '+';
    default: return 0;
  }
}

}  // namespace

char AsciiFallback(uint8_t code) { return kAscii[code]; }

TerminalGlyph GlyphFor(uint8_t code, bool unicode) {
  if (code >= 32 && code < 127) return {static_cast<wchar_t>(code), false};
  char32_t u = Cp437ToUnicode(code);
  if (unicode && wcwidth(static_cast<wchar_t>(u)) == 1) return {static_cast<wchar_t>(u), false};
  if (char k = AcsKey(u)) return {static_cast<wchar_t>(k), true};
  return {static_cast<wchar_t>(kAscii[code]), false};
}

}  // namespace quill
