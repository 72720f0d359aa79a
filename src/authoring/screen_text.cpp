/*
 * Builds a one-colour library screen from a text file and reads the colour from its written form.
 * ParseScreenColour yields the attribute byte that CellsFromText puts in every cell. A bad colour
 * comes back as an empty result, whereas bad text is reported through FailAtLine with its place in
 * the file.
 */
#include "authoring/screen_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "toolkit/cp437.h"
#include "toolkit/text.h"

namespace quill::authoring {
namespace {

// The position in the table is the colour's number in the attribute byte, so the order must stay.
std::optional<int> ColourByName(const std::string& name) {
  static const char* const kNames[16] = {"black",     "blue",       "green",      "cyan",
                                         "red",       "magenta",    "brown",      "lightgray",
                                         "darkgray",  "lightblue",  "lightgreen", "lightcyan",
                                         "lightred",  "lightmagenta", "yellow",   "white"};
  std::string n = name;
  for (size_t at; (at = n.find("grey")) != std::string::npos;) n.replace(at, 4, "gray");
  for (int i = 0; i < 16; ++i)
    if (n == kNames[i]) return i;
  return std::nullopt;
}

}  // namespace

std::optional<uint8_t> ParseScreenColour(const std::string& text) {
  const std::string lower = ToLowerText(text);
  // A number: decimal, or hexadecimal after 0x.
  const size_t first = lower.find_first_not_of(' ');
  if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(lower[first]))) {
    char* end = nullptr;
    // A number too large for strtoul comes back as its largest value and is refused by the range
    // check. Only blanks may follow: "30" gives 0x1E, yellow on blue, and "30x" is refused.
    const unsigned long value = std::strtoul(lower.c_str() + first, &end, 0);
    while (*end == ' ') ++end;
    if (*end != 0 || value > 255) return std::nullopt;
    return static_cast<uint8_t>(value);
  }
  std::istringstream words(lower);
  std::vector<std::string> fg, bg;
  bool blink = false, on = false;
  for (std::string w; words >> w;) {
    // Only the first "on" divides the colours, and blinking counts only before the foreground.
    // Elsewhere these words join a colour name, which then matches nothing.
    if (w == "on" && !on) {
      on = true;
    } else if ((w == "blinking" || w == "blink") && !on && fg.empty()) {
      blink = true;
    } else {
      (on ? bg : fg).push_back(w);
    }
  }
  auto colour = [](const std::vector<std::string>& ws) -> std::optional<int> {
    std::string joined;
    for (const auto& w : ws) joined += w;
    return joined.empty() ? std::nullopt : ColourByName(joined);
  };
  const auto f = colour(fg);
  const auto b = on ? colour(bg) : std::optional<int>(0);
  // The background has three bits, because the top bit of the byte is the blink. "blinking red on
  // cyan" gives 0x80 + 0x30 + 4 = 0xB4.
  if (!f || !b || *b > 7) return std::nullopt;
  return static_cast<uint8_t>((blink ? 0x80 : 0) | *b << 4 | *f);
}

ScreenCells CellsFromText(const Bytes& utf8, uint8_t attr, const std::string& fileName) {
  ScreenCells cells;
  cells.ch.fill(' ');
  cells.attr.fill(attr);
  std::string_view text(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t pos = 0;
  int row = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // After a final line end this equals the text's size, so no extra line is counted.
    pos = end + 1;
    ++row;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (row > kRows) {
      // Blank lines past the 25th are let through, so spare line ends at the foot of a file do no
      // harm.
      if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
      FailAtLine(fileName, static_cast<size_t>(row), "a screen has 25 lines; this is line " + std::to_string(row));
    }
    int col = 0;
    for (size_t at = 0; at < line.size();) {
      const size_t start = at;
      const auto c = DecodeUtf8(line, at);
      if (!c) FailAtLine(fileName, static_cast<size_t>(row), "column " + std::to_string(col + 1) + ": not UTF-8");
      if (*c == U'\t') {
        // Column 3 moves to 8, and 8 to 16. The limit of 80 lets a line end in tabs, but a
        // character after that is too long. The skipped cells keep their blanks.
        col = (col / 8 + 1) * 8;
        if (col > kCols) col = kCols;
        continue;
      }
      const auto code = UnicodeToCp437(*c);
      if (!code) {
        char u[16];
        std::snprintf(u, sizeof u, "U+%04X", static_cast<unsigned>(*c));
        FailAtLine(fileName, static_cast<size_t>(row),
                   "column " + std::to_string(col + 1) + ": the character " + u + " \"" +
                       std::string(line.substr(start, at - start)) + "\" has no code page 437 code");
      }
      // Blanks count too: an 81st character is refused even if it is a space.
      if (col >= kCols)
        FailAtLine(fileName, static_cast<size_t>(row), "longer than the 80 columns of a screen");
      cells.ch[(row - 1) * kCols + col++] = *code;
    }
  }
  return cells;
}

}  // namespace quill::authoring
