// The drawings, as their rows read on the screen. They are kept here in
// UTF-8 so that a person can see and change each picture where it is
// defined; every character is a code page 437 glyph, and the rows are turned
// into code page 437 bytes once, on first use.
#include "screens/drawings.h"

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "toolkit/cp437.h"

namespace quill {
namespace {

// Turns each UTF-8 row into one byte per glyph, keeping the order of the rows. After this a row's
// size() is its width in columns, which it is not in the source, where a box-drawing character
// takes three bytes.
Drawing FromRows(std::initializer_list<std::string_view> rows) {
  Drawing out;
  for (std::string_view row : rows) {
    // The result is empty when even one character has no code, so a picture is either converted
    // whole or not at all.
    std::optional<std::string> bytes = Utf8ToCp437(row);
    // Only a faulty edit of the tables below can get here.
    if (!bytes) throw std::logic_error("a drawing holds a character with no code page 437 code");
    out.push_back(std::move(*bytes));
  }
  return out;
}

}  // namespace

const Drawing& RememberFigure() {
  // The local static is built by the first call and lives until the program ends, so callers may
  // keep the reference. If FromRows throws, the static stays unbuilt and the next call tries
  // again.
  static const Drawing d = FromRows({
      "      ☻    ▲ ",
      "    ┌─╫────┘ ",
      "    │ ║      ",
      "    ┴ ║      ",
      "     ╔╩╗     ",
      "    ═╝ ╚═    ",
  });
  return d;
}

// ShowSmallPicture takes the row count from size(), but centres its caption on the fixed column x
// + 3, so a change of width needs a change there too.
const Drawing& SmallPicture() {
  static const Drawing d = FromRows({
      "┌▀▀▀┐",
      "└███┘",
      " ▀█▀ ",
      "  █  ",
      " ▀▀▀ ",
  });
  return d;
}

// Drawn at column 2, row 9, the frame leaves columns 17 to 63 and rows 10 to 16 free.
// ShowFramedNote relies on this: its seven lines start at column 18 and are centred in 42 columns.
const Drawing& OrnamentFrame() {
  static const Drawing d = FromRows({
      "╔═════════════╤═══════════════════════════════════════════════╤═════════════╗",
      "║♦·♦·♦·♦·♦·♦·♦│                                               │♦·♦·♦·♦·♦·♦·♦║",
      "║·♦·♦·♦·♦·♦·♦·│                                               │·♦·♦·♦·♦·♦·♦·║",
      "║♦·♦·♦·♦·♦·♦·♦│                                               │♦·♦·♦·♦·♦·♦·♦║",
      "║·♦·♦·♦·♦·♦·♦·│                                               │·♦·♦·♦·♦·♦·♦·║",
      "║♦·♦·♦·♦·♦·♦·♦│                                               │♦·♦·♦·♦·♦·♦·♦║",
      "║·♦·♦·♦·♦·♦·♦·│                                               │·♦·♦·♦·♦·♦·♦·║",
      "║♦·♦·♦·♦·♦·♦·♦│                                               │♦·♦·♦·♦·♦·♦·♦║",
      "╚═════════════╧═══════════════════════════════════════════════╧═════════════╝",
  });
  return d;
}

// The rows differ in length, and cells beyond the end of a short row are not written. From column
// 1 the longest finger must end before column 26, where DrawPointer's box begins.
const Drawing& PointingHand() {
  static const Drawing d = FromRows({
      "░░░┌────────┐",
      "░░░│        └──────────┐",
      "░░░│        ┌──────────┘",
      "░░░│        ├───┘",
      "░░░│        ├───┘",
      "░░░│        ├──┘",
      "░░░└────────┘",
  });
  return d;
}

// Both the results screen and the robot note put this at column 5, row 4, so it reaches column 33
// and row 22. A wider robot would run into the note's box at column 36.
const Drawing& RobotPicture() {
  static const Drawing d = FromRows({
      "       ☼             ☼     ",
      "       │             │     ",
      "   ╔═══╧═════════════╧═══╗ ",
      "   ║   ┌───┐     ┌───┐   ║ ",
      "   ║   │ ○ │     │ ○ │   ║ ",
      "   ║   └───┘  ▲  └───┘   ║ ",
      "   ║     ╒═════════╕     ║ ",
      "   ║     ╘╤╤╤╤╤╤╤╤╤╛     ║ ",
      "   ╚════════╤═══╤════════╝ ",
      "  ┌─────────┴───┴─────────┐",
      "┌─┤  ▓▓▓   ○  ○  ○   ▓▓▓  ├─┐",
      "│ │                       │ │",
      "│ │  ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒  │ │",
      "╞╡│  ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒  │╞╡",
      "  └──────┬─────────┬──────┘",
      "         │         │       ",
      "         │         │       ",
      "       ┌─┴─┐     ┌─┴─┐     ",
      "       ▀▀▀▀▀     ▀▀▀▀▀     ",
  });
  return d;
}

// AskRobotForm writes these rows itself with PutText, in 14 on 0, from column 16, row 11. They end
// at column 26 and row 22, left of the question box at column 31.
const Drawing& SmallRobot() {
  static const Drawing d = FromRows({
      "   ╔═══╗",
      "   ║o o║",
      "   ║ ─ ║",
      "   ╚╤═╤╝",
      " ┌──┴─┴──┐",
      " │ ┌───┐ │",
      "─┤ │   │ ├─",
      " │ └───┘ │",
      " └┬─────┬┘",
      "  │     │",
      "  │     │",
      " ═╧═   ═╧═",
  });
  return d;
}

// Colours must be in place beforehand, which is why ShowNote clears the area first. `row` is a
// copy that moves down one for each line.
void PutDrawing(Toolkit& tk, const Drawing& drawing, int col, int row) {
  for (const std::string& line : drawing) tk.PutChars(col, row++, line);
}

}  // namespace quill
