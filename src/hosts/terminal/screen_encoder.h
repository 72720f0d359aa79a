// Turns the 80 x 25 screen into the bytes that bring a terminal from what it
// shows to what it should show: only cells that changed, the cheapest cursor
// movement the terminal offers (absolute, relative, or writing over cells that
// are already right), only the attributes that changed (SGR parameters
// merged into one sequence), the wrap at the right edge where that is a move
// for free, and erase to end of line for blank row ends. Every string comes
// from the terminal's description; the encoder keeps a model of the
// terminal's cells, pen and cursor so that it never resends what is there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminfo.h"
#include "toolkit/screen.h"

namespace quill {

// How a cell looks on the terminal. Colours are terminal colour numbers,
// -1 for the terminal's default.
struct Pen {
  static constexpr uint8_t kBold = 1, kBlink = 2, kReverse = 4, kAcs = 8;
  int8_t fg = -1;
  int8_t bg = -1;
  uint8_t flags = 0;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// One terminal cell: a character (with kAcs, the byte of the line-drawing
// set to send) and its pen.
struct TermCell {
  char32_t ch = U' ';
  Pen pen;
  friend bool operator==(const TermCell&, const TermCell&) = default;
};

class ScreenEncoder {
 public:
  ScreenEncoder(const TermInfo& info, bool utf8);

  // The terminal's size and where the screen's top left sits in it.
  // Everything the terminal shows, its pen and its cursor's visibility are
  // forgotten: the next Frame clears it and sets them again.
  void Reset(int lines, int cols, int originRow, int originCol);

  // Appends to `out` what turns the terminal into `cells` (row by row, 25 x
  // 80) with the cursor shown at (row, col) (0-based, screen coordinates) or
  // hidden.
  void Frame(const TermCell* cells, bool cursorVisible, int cursorRow, int cursorCol,
             std::string& out);

  // Clears the terminal and writes `lines` from its top left, one a row, in
  // `pen`, cursor hidden. The screen is redrawn whole after it.
  void Notice(const std::vector<std::string>& lines, Pen pen, std::string& out);

  // The same, keeping the size.
  void Forget() {
    cleared_ = false;
    penKnown_ = false;
    cursorShown_ = -1;
  }

  // The bytes of a cell's character.
  void AppendGlyph(const TermCell& c, std::string& out) const;

 private:
  void Clear(std::string& out);
  void MoveTo(int r, int c, std::string& out);
  void SetPen(const Pen& pen, std::string& out);
  void Put(int r, int c, const TermCell& cell, std::string& out);
  void Advance(int r, int c);
  // The cheapest way along row `r` from column `from` to `to`, and from row
  // `from` to `to` in the cursor's column.
  // None when the terminal has no such movement.
  std::optional<std::string> Horizontal(int r, int from, int to) const;
  std::optional<std::string> Vertical(int from, int to) const;
  bool SgrResetsAcs() const {
    return ti_.rmacs.empty() || ti_.sgr0.find(ti_.rmacs) != std::string::npos;
  }
  bool InScreen(int r, int c) const {
    return r >= originRow_ && r < originRow_ + kScreenRows && c >= originCol_ &&
           c < originCol_ + kScreenCols;
  }
  TermCell& Shown(int r, int c) {
    return shown_[(r - originRow_) * kScreenCols + (c - originCol_)];
  }
  const TermCell& Shown(int r, int c) const {
    return shown_[(r - originRow_) * kScreenCols + (c - originCol_)];
  }

  const TermInfo& ti_;
  bool utf8_;
  int lines_ = kScreenRows, cols_ = kScreenCols;
  int originRow_ = 0, originCol_ = 0;
  bool cleared_ = false;
  std::vector<TermCell> shown_;
  const TermCell* target_ = nullptr;

  // The cursor: known position, or pending a wrap after the last column.
  bool curKnown_ = false;
  bool pendingWrap_ = false;
  int curRow_ = 0, curCol_ = 0;
  bool penKnown_ = false;
  Pen pen_;
  int cursorShown_ = -1;  // -1 unknown
};

// Appends `seq` to `out`, merging adjacent SGR sequences (ESC [ params m)
// into one.
void AppendMergingSgr(std::string_view seq, std::string& out);

}  // namespace quill
