// Pictures of the text screen: a PNG drawn with the cell font and the text
// palette, an HTML page, ANSI text for a terminal, plain text.
#pragma once

#include <string>
#include <vector>

#include "authoring/snapshots.h"
#include "toolkit/cell_font.h"
#include "toolkit/palette.h"

namespace quill::authoring {

// 720 x 400 pixels, 9 x 16 a cell, blinking characters shown steady (their
// background without the blink bit). The cursor is not drawn.
constexpr int kPictureWidth = kCols * kCellPixelsWide;
constexpr int kPictureHeight = kRows * kCellPixelsHigh;

// Each pixel as an index into the text palette, row by row.
std::vector<uint8_t> PixelsOf(const ScreenCells& cells, const CellFont& font);
// The PNG file of the screen (16-colour indexed).
Bytes PngOf(const ScreenCells& cells, const CellFont& font);

// One screen of an HTML page: a caption and a pre block of coloured spans.
struct HtmlScreen {
  std::string caption;  // UTF-8; may be empty
  const ScreenCells* cells = nullptr;
};
// A self-contained page: no script, no outside request, the text selectable.
std::string HtmlPage(const std::string& title, const std::vector<HtmlScreen>& screens);
// The pre block of one screen (with the page's style classes).
std::string HtmlPre(const ScreenCells& cells);
// The style sheet HtmlPre's classes need.
std::string HtmlScreenStyle();
// A whole page: the title, the dark style every page of ours shares, `css`
// and the body.
std::string HtmlDocument(const std::string& title, const std::string& css, const std::string& body);
// Escapes & < > " for HTML text and attributes.
std::string HtmlEscape(const std::string& text);

// 25 lines of SGR colours and UTF-8 glyphs: a terminal of 16 colours shows
// the same cells (blinking ones blink).
std::string AnsiOf(const ScreenCells& cells);
// 25 lines of UTF-8 glyphs, the blanks at their ends dropped.
std::string TextOf(const ScreenCells& cells);

}  // namespace quill::authoring
