#include "toolkit/cell_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/cp437.h"

namespace quill {
namespace {

using Glyph = std::array<uint8_t, kGlyphHeight>;

// The whole file, unpacked when it is gzip-compressed (zlib reads plain
// files as they are).
std::string ReadAll(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw FontError(path + ": " + std::strerror(errno ? errno : ENOENT));
  std::string data;
  char buf[65536];
  for (;;) {
    int n = gzread(f, buf, sizeof buf);
    if (n < 0) {
      gzclose(f);
      throw FontError(path + ": cannot be read");
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > (64u << 20)) {
      gzclose(f);
      throw FontError(path + ": too large for a font");
    }
  }
  gzclose(f);
  return data;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A 16-pixel row narrowed to 8: each pair of columns gives one pixel.
uint8_t Narrow(unsigned row16) {
  uint8_t out = 0;
  for (int x = 0; x < 8; ++x)
    if ((row16 >> (14 - 2 * x)) & 3) out |= static_cast<uint8_t>(0x80 >> x);
  return out;
}

// Whether the code page needs the glyph of `c`.
bool Needed(char32_t c) { return c == U' ' || UnicodeToCp437(c).has_value(); }

// "XXXX:hexbits" lines: 32 hex digits for an 8 x 16 glyph, 64 for 16 x 16.
// Only the glyphs the code page needs are decoded (a font of the whole of
// Unicode has tens of thousands).
std::map<char32_t, Glyph> ParseHex(std::string_view text, const std::string& path) {
  std::map<char32_t, Glyph> glyphs;
  size_t pos = 0;
  int lineNo = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    bool ok = colon != std::string_view::npos && colon >= 4 && colon <= 6;
    char32_t cp = 0;
    for (size_t i = 0; ok && i < colon; ++i) {
      int d = HexDigit(line[i]);
      ok = d >= 0;
      cp = cp * 16 + static_cast<char32_t>(d);
    }
    std::string_view bits = ok ? line.substr(colon + 1) : std::string_view{};
    ok = ok && (bits.size() == 32 || bits.size() == 64);
    if (ok && !Needed(cp)) continue;
    Glyph g{};
    const size_t perRow = bits.size() / kGlyphHeight;  // 2 or 4 digits
    for (int y = 0; ok && y < kGlyphHeight; ++y) {
      unsigned row = 0;
      for (size_t k = 0; k < perRow; ++k) {
        int d = HexDigit(bits[y * perRow + k]);
        if (d < 0) ok = false;
        row = row * 16 + static_cast<unsigned>(d < 0 ? 0 : d);
      }
      g[y] = perRow == 2 ? static_cast<uint8_t>(row) : Narrow(row);
    }
    if (!ok) throw FontError(path + ": line " + std::to_string(lineNo) + " is not a glyph of a .hex font");
    glyphs[cp] = g;
  }
  return glyphs;
}

uint32_t Le32(std::string_view d, size_t at) {
  auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(d[at + k])); };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// A PC screen font; the glyph of each character of its Unicode table, or,
// with no table, the first 256 glyphs in code page order (keyed by the
// code's character).
std::map<char32_t, Glyph> ParsePsf(std::string_view d, const std::string& path) {
  size_t glyphsAt, count, charSize, height, width;
  bool table;
  bool v2;
  if (d.size() >= 4 && static_cast<unsigned char>(d[0]) == 0x36 && static_cast<unsigned char>(d[1]) == 0x04) {
    v2 = false;
    const unsigned mode = static_cast<unsigned char>(d[2]);
    charSize = height = static_cast<unsigned char>(d[3]);
    width = 8;
    count = (mode & 1) ? 512 : 256;
    table = (mode & 6) != 0;
    glyphsAt = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    v2 = true;
    glyphsAt = Le32(d, 8);
    table = Le32(d, 12) & 1;
    count = Le32(d, 16);
    charSize = Le32(d, 20);
    height = Le32(d, 24);
    width = Le32(d, 28);
  } else {
    throw FontError(path + ": neither a .hex font nor a PC screen font (.psf)");
  }
  if (width != 8 || height != 16 || charSize != 16)
    throw FontError(path + ": its glyphs are " + std::to_string(width) + " x " + std::to_string(height) +
                    "; the window needs 8 x 16");
  if (count == 0 || count > 65536 || glyphsAt > d.size() || (d.size() - glyphsAt) / charSize < count)
    throw FontError(path + ": the font is cut short");
  auto glyphAt = [&](size_t i) {
    Glyph g{};
    std::memcpy(g.data(), d.data() + glyphsAt + i * charSize, kGlyphHeight);
    return g;
  };
  std::map<char32_t, Glyph> glyphs;
  if (!table) {
    // Code 0 is left out: it shows as a blank, which is code 32's glyph.
    for (size_t i = 1; i < 256 && i < count; ++i)
      glyphs.emplace(Cp437ToUnicode(static_cast<uint8_t>(i)), glyphAt(i));
    return glyphs;
  }
  size_t at = glyphsAt + count * charSize;
  for (size_t i = 0; i < count && at < d.size(); ++i) {
    // Single characters, then sequences (which a cell cannot use), to the
    // end mark.
    bool inSequence = false;
    while (at < d.size()) {
      if (v2) {
        const unsigned char b = static_cast<unsigned char>(d[at]);
        if (b == 0xFF) { ++at; break; }
        if (b == 0xFE) { inSequence = true; ++at; continue; }
        size_t k = at;
        std::optional<char32_t> c = DecodeUtf8(d, k);
        if (!c) throw FontError(path + ": its Unicode table is damaged");
        at = k;
        if (!inSequence) glyphs.emplace(*c, glyphAt(i));
      } else {
        if (at + 2 > d.size()) break;
        const unsigned v = static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8;
        at += 2;
        if (v == 0xFFFF) break;
        if (v == 0xFFFE) { inSequence = true; continue; }
        if (!inSequence) glyphs.emplace(static_cast<char32_t>(v), glyphAt(i));
      }
    }
  }
  return glyphs;
}

}  // namespace

CellFont LoadCellFont(const std::string& path) {
  const std::string data = ReadAll(path);
  const bool psf = (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x36 &&
                    static_cast<unsigned char>(data[1]) == 0x04) ||
                   (data.size() >= 4 && Le32(data, 0) == 0x864AB572u);
  const std::map<char32_t, Glyph> glyphs = psf ? ParsePsf(data, path) : ParseHex(data, path);
  CellFont font;
  for (int code = 0; code < 256; ++code) {
    const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(code));
    auto it = glyphs.find(c);
    // A no-break space may be missing from a font: it looks like a space.
    if (it == glyphs.end() && c == 0x00A0) it = glyphs.find(U' ');
    if (it == glyphs.end()) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
      throw FontError(path + ": no glyph for " + hex + " (code " + std::to_string(code) + ")");
    }
    font.rows[code] = it->second;
  }
  return font;
}

}  // namespace quill
