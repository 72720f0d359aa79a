// The web page's glyphs: GNU Unifont's 8 x 16 glyphs of the code page 437
// characters, packed into the build at build time (tools/pack_font.cpp
// writes the definition into the web build's own folder), so the page
// fetches no font and nothing of the font is in the repository.
#pragma once

#include "hosts/common/pixel_screen.h"

namespace quill {

extern const GlyphRows kPackedGlyphs;

}  // namespace quill
