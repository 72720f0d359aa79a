// The 80 x 25 text screen: one character byte (code page 437) and one
// attribute byte (background * 16 + foreground, bit 7 blink) per cell, like
// text-mode video memory, plus the cursor. Rows that change are marked
// damaged so that a host redraws only what changed.
#pragma once

#include <array>
#include <cstdint>

namespace quill {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenCols * kScreenRows;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Builds an attribute byte from a foreground (0..15, +128 blink) and a
// background (0..7): (fg OR bg * 16) AND 255.
constexpr uint8_t MakeAttr(int fg, int bg) {
  return static_cast<uint8_t>((fg | (bg << 4)) & 0xFF);
}

struct CursorState {
  int col = 1;  // 1-based
  int row = 1;  // 1-based
  bool visible = true;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

class TextScreen {
 public:
  static constexpr bool InBounds(int col, int row) {
    return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
  }

  // Cell access by 1-based column and row; the caller checks InBounds.
  const Cell& At(int col, int row) const { return cells_[Index(col, row)]; }

  // Writes one cell; positions off the screen are ignored.
  void Set(int col, int row, Cell c) {
    if (!InBounds(col, row)) return;
    Cell& dst = cells_[Index(col, row)];
    if (dst == c) return;
    dst = c;
    damaged_ |= 1u << (row - 1);
  }

  const std::array<Cell, kScreenCells>& Cells() const { return cells_; }

  // Replaces every cell at once (slot restore, library screens).
  void SetAll(const std::array<Cell, kScreenCells>& cells) {
    for (int i = 0; i < kScreenCells; ++i) {
      if (cells_[i] != cells[i]) damaged_ |= 1u << (i / kScreenCols);
    }
    cells_ = cells;
  }

  const CursorState& Cursor() const { return cursor_; }
  void SetCursor(const CursorState& c) {
    if (c != cursor_) cursorChanged_ = true;
    cursor_ = c;
  }

  // Damage bookkeeping: bit (row - 1) is set for each changed row.
  uint32_t Damaged() const { return damaged_; }
  bool CursorChanged() const { return cursorChanged_; }
  void ClearDamage() {
    damaged_ = 0;
    cursorChanged_ = false;
  }
  void MarkAllDamaged() {
    damaged_ = (1u << kScreenRows) - 1;
    cursorChanged_ = true;
  }

 private:
  static constexpr int Index(int col, int row) {
    return (row - 1) * kScreenCols + (col - 1);
  }

  std::array<Cell, kScreenCells> cells_{};
  CursorState cursor_{};
  uint32_t damaged_ = (1u << kScreenRows) - 1;
  bool cursorChanged_ = true;
};

}  // namespace quill
