// Conversions between code page 437 bytes and Unicode / UTF-8.
#include "toolkit/cp437.h"

namespace quill {

// Converts between single-byte text and UTF-8, with ASCII passing through unchanged: on the way
// out each byte becomes a code point that AppendUtf8 encodes, and the way back gives a whole
// string or nothing.
char32_t Cp437ToUnicode(uint8_t code) { return code < 128 ? code : U'?'; }

std::optional<uint8_t> UnicodeToCp437(char32_t c) {
  if (c >= 32 && c < 127) return static_cast<uint8_t>(c);
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // The lead byte carries the top four bits and each following byte six more, so U+2502 becomes
    // E2 94 82.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) AppendUtf8(out, Cp437ToUnicode(b));
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string out;
  for (unsigned char b : text) {
    // One byte of 128 or more rejects the whole text, while empty text gives an empty string, not
    // nullopt.
    if (b >= 128) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

}  // namespace quill
