// The big letters' glyph table: a glyph for every code, none shared, and the
// line and block characters meeting the cell edges they lead to.
#include "screens/glyphs.h"

#include <gtest/gtest.h>

#include <map>

namespace quill {
namespace {

bool Pixel(const Glyph& g, int col, int row) { return g[row] & (0x80 >> col); }

TEST(BigGlyphs, EveryCodeHasItsOwnGlyph) {
  std::map<Glyph, int> seen;
  for (int code = 0; code < 256; ++code) {
    const Glyph& g = BigGlyph(static_cast<uint8_t>(code));
    const bool blank = code == 0 || code == 32 || code == 255;  // 255 is the no-break space
    EXPECT_EQ(g == Glyph{}, blank) << "code " << code;
    if (blank) continue;
    auto [it, fresh] = seen.emplace(g, code);
    EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " share a glyph";
  }
}

TEST(BigGlyphs, LinesReachTheEdgesTheyLeadTo) {
  struct Case {
    uint8_t code;
    bool up, down, left, right;
  };
  const Case cases[] = {
      {179, true, true, false, false},  {196, false, false, true, true},  {218, false, true, false, true},
      {217, true, false, true, false},  {197, true, true, true, true},    {186, true, true, false, false},
      {205, false, false, true, true},  {201, false, true, false, true},  {188, true, false, true, false},
      {206, true, true, true, true},    {216, true, true, true, true},    {215, true, true, true, true},
      {209, false, true, true, true},   {208, true, false, true, true},   {181, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    const Glyph& g = BigGlyph(c.code);
    bool top = false, bottom = false, left = false, right = false;
    for (int i = 0; i < 8; ++i) {
      top |= Pixel(g, i, 0);
      bottom |= Pixel(g, i, 7);
      left |= Pixel(g, 0, i);
      right |= Pixel(g, 7, i);
    }
    EXPECT_EQ(top, c.up);
    EXPECT_EQ(bottom, c.down);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
  // The full block fills the cell; the half blocks their halves.
  EXPECT_EQ(BigGlyph(219), Glyph({255, 255, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(BigGlyph(220), Glyph({0, 0, 0, 0, 255, 255, 255, 255}));
  EXPECT_EQ(BigGlyph(221), Glyph({240, 240, 240, 240, 240, 240, 240, 240}));
}

}  // namespace
}  // namespace quill
