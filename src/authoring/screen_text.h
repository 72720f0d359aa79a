// A library screen from a text file: UTF-8 text of up to 25 lines of up to
// 80 characters, every cell in one colour.
#pragma once

#include <optional>
#include <string>

#include "authoring/snapshots.h"

namespace quill::authoring {

// "yellow on blue", "white", "light gray on black", "blinking red on cyan",
// or the attribute byte as a number ("0x1E", "30"). Names: black, blue,
// green, cyan, red, magenta, brown, light gray, dark gray, light blue,
// light green, light cyan, light red, light magenta, yellow, white ("grey"
// for "gray", and the words may be joined: "lightblue"). The background is
// one of the first eight; without "on" it is black.
std::optional<uint8_t> ParseScreenColour(const std::string& text);

// The cells of the text, each line from the left, the rest blank; tabs
// reach the next multiple of 8. A character with no code page 437 code, a
// line longer than 80 or more than 25 lines is refused, naming the file,
// the line and the column.
ScreenCells CellsFromText(const Bytes& utf8, uint8_t attr, const std::string& fileName);

}  // namespace quill::authoring
