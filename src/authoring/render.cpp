/*
 * Turns one text screen of character and attribute cells into forms that can be shown elsewhere:
 * palette pixels, a PNG, HTML, terminal text and plain text. PixelsOf draws the glyphs and PngOf
 * encodes its result; HtmlPage joins HtmlPre blocks and hands them, with the HtmlScreenStyle
 * rules, to HtmlDocument. Nothing is kept between calls, and cells are addressed by column and row
 * counted from 1. The pictures and the HTML drop the blink bit, while the terminal form keeps it.
 */
#include "authoring/render.h"

#include <png.h>

#include <cstdio>

#include "toolkit/cp437.h"
#include "toolkit/palette.h"

namespace quill::authoring {
namespace {

// The terminal's colour numbers run red, green, yellow, blue; the text
// screen's blue, green, cyan, red.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A cell's steady colours: the blink bit is left out of the background.
uint8_t Foreground(uint8_t attr) { return attr & 15; }
uint8_t Background(uint8_t attr) { return (attr >> 4) & 7; }

// The glyph of a cell as text: code 0 shows as a blank, like the screen.
void AppendGlyph(std::string& out, uint8_t ch) { AppendUtf8(out, ch == 0 ? U' ' : Cp437ToUnicode(ch)); }

std::string CssColour(uint8_t index) {
  // The "#", six hexadecimal digits and the closing zero fill the eight bytes exactly.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(kTextPalette[index & 15]));
  return buf;
}

}  // namespace

std::vector<uint8_t> PixelsOf(const ScreenCells& cells, const CellFont& font) {
  std::vector<uint8_t> px(static_cast<size_t>(kPictureWidth) * kPictureHeight);
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const uint8_t ch = cells.Ch(col, row), attr = cells.Attr(col, row);
      const uint8_t fg = Foreground(attr), bg = Background(attr);
      for (int y = 0; y < kCellPixelsHigh; ++y) {
        // Cells count from 1 and pixels from 0: row 2, column 3, y 0 starts at 16 * 720 + 2 * 9 =
        // 11538.
        uint8_t* p = px.data() + ((row - 1) * kCellPixelsHigh + y) * kPictureWidth + (col - 1) * kCellPixelsWide;
        const uint8_t bits = font.rows[ch][y];
        for (int x = 0; x < kGlyphWidth; ++x) p[x] = (bits >> (7 - x)) & 1 ? fg : bg;
        // A glyph is 8 pixels wide and a cell 9. The ninth repeats the glyph's last pixel for
        // characters that ExtendsRight accepts, so they meet the next cell; for the others it is
        // background.
        p[8] = ExtendsRight(ch) && (bits & 1) ? fg : bg;
      }
    }
  }
  return px;
}

Bytes PngOf(const ScreenCells& cells, const CellFont& font) {
  const std::vector<uint8_t> px = PixelsOf(cells, font);
  png_byte colormap[16 * 3];
  for (int i = 0; i < 16; ++i) {
    colormap[3 * i] = static_cast<png_byte>(kTextPalette[i] >> 16);
    colormap[3 * i + 1] = static_cast<png_byte>(kTextPalette[i] >> 8);
    colormap[3 * i + 2] = static_cast<png_byte>(kTextPalette[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  png_alloc_size_t size = 0;
  // Without a buffer the call only works out the size, which the second call then needs. The row
  // stride of 0 means rows packed at the picture's width, as PixelsOf lays them out.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, colormap))
    throw AuthoringError(std::string("internal error: the PNG cannot be made: ") + image.message);
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, colormap))
    throw AuthoringError(std::string("internal error: the PNG cannot be made: ") + image.message);
  out.resize(size);
  return out;
}

// Works byte by byte on UTF-8, since no byte of a longer character equals one of these four. A
// single quote passes unchanged, so attribute values need double quotes.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlScreenStyle() {
  std::string css =
      "pre.screen{display:inline-block;margin:0;padding:0;font:16px/1 \"DejaVu Sans Mono\",monospace;"
      "background:#000000;color:#AAAAAA;white-space:pre}\n";
  for (int i = 0; i < 16; ++i) {
    css += ".f" + std::to_string(i) + "{color:" + CssColour(static_cast<uint8_t>(i)) + "}";
    // A background has three bits once blinking is left out, so eight classes are enough.
    if (i < 8) css += ".b" + std::to_string(i) + "{background:" + CssColour(static_cast<uint8_t>(i)) + "}";
    css += "\n";
  }
  return css;
}

std::string HtmlPre(const ScreenCells& cells) {
  std::string out = "<pre class=\"screen\">";
  for (int row = 1; row <= kRows; ++row) {
    int col = 1;
    while (col <= kCols) {
      const uint8_t fg = Foreground(cells.Attr(col, row)), bg = Background(cells.Attr(col, row));
      std::string run;
      // The column is tested before the cell is read, which ends the run at the row's edge.
      // Colours are compared without the blink bit, so 0x1E and 0x9E share one span of classes f14
      // and b1.
      while (col <= kCols && Foreground(cells.Attr(col, row)) == fg && Background(cells.Attr(col, row)) == bg)
        AppendGlyph(run, cells.Ch(col++, row));
      out += "<span class=\"f" + std::to_string(fg) + " b" + std::to_string(bg) + "\">" + HtmlEscape(run) + "</span>";
    }
    if (row < kRows) out += "\n";
  }
  out += "</pre>";
  return out;
}

// Only the title is escaped; css and body go in as they are and must be finished markup. The css
// follows the shared rules, so it wins over them at equal weight.
std::string HtmlDocument(const std::string& title, const std::string& css, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(title) +
         "</title>\n<style>\nbody{background:#202020;color:#DDDDDD;font-family:sans-serif;margin:1em}\n"
         "a{color:#55FFFF}\nfigure{margin:0 0 1.5em 0}\nfigcaption{margin:.3em 0}\n" +
         css + "</style>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

std::string HtmlPage(const std::string& title, const std::vector<HtmlScreen>& screens) {
  std::string body;
  for (const auto& s : screens) {
    body += "<figure>\n" + HtmlPre(*s.cells) + "\n";
    if (!s.caption.empty()) body += "<figcaption>" + HtmlEscape(s.caption) + "</figcaption>\n";
    body += "</figure>\n";
  }
  return HtmlDocument(title, HtmlScreenStyle(), body);
}

std::string AnsiOf(const ScreenCells& cells) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    // No attribute byte equals -1, so each row sets its colours at its first cell, as it must
    // after the reset that ended the row before.
    int last = -1;
    for (int col = 1; col <= kCols; ++col) {
      const uint8_t attr = cells.Attr(col, row);
      if (attr != last) {
        const int fg = attr & 15, bg = (attr >> 4) & 7;
        // The leading 0 clears a blink left by the previous cell. Attribute 0x1E gives 90 + 3 and
        // 40 + 4, so the codes are 0;93;44.
        out += "\x1b[0;" + std::to_string((fg < 8 ? 30 : 90) + kAnsiOfPc[fg & 7]) + ";" +
               std::to_string(40 + kAnsiOfPc[bg]);
        if (attr & 0x80) out += ";5";
        out += "m";
        last = attr;
      }
      AppendGlyph(out, cells.Ch(col, row));
    }
    // The reset comes before the line end so that the last background does not run on past the
    // row.
    out += "\x1b[0m\n";
  }
  return out;
}

std::string TextOf(const ScreenCells& cells) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int col = 1; col <= kCols; ++col) AppendGlyph(line, cells.Ch(col, row));
    // On a row of blanks the search gives npos, and npos + 1 is 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

}  // namespace quill::authoring
