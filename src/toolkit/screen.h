// The 80 x 25 text screen: one character byte (code page 437) and one
// attribute byte (background * 16 + foreground, bit 7 blink) per cell, like
// text-mode video memory, plus the cursor. Rows that change are marked
// damaged so that a host redraws only what changed.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quill {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenCols * kScreenRows;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 2, "a cell is its two bytes, as the screen's run writes assume");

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

  // Run writes along one row, from (col, row) rightwards: the same cells and
  // damage as Set on each cell in turn, clipped to the screen alike, but
  // four cells to a machine word and at most one damage bit for the row.

  // `n` copies of `c`.
  void FillRow(int col, int row, int n, Cell c) {
    const Run run = ClipRun(col, row, n);
    if (!run.dst) return;
    Cell* dst = run.dst;
    const uint64_t four = CellBits(c) * 0x0001000100010001u;
    uint64_t diff = 0;
    int i = 0;
    for (; i + 4 <= run.n; i += 4) {
      diff |= LoadFour(dst + i) ^ four;
      StoreFour(dst + i, four);
    }
    for (; i < run.n; ++i) {
      diff |= CellBits(dst[i]) ^ CellBits(c);
      dst[i] = c;
    }
    if (diff) damaged_ |= 1u << (row - 1);
  }

  // The characters of `text`, all in `attr`.
  void WriteRow(int col, int row, std::string_view text, uint8_t attr) {
    const Run run = ClipRun(col, row, static_cast<int64_t>(std::min<size_t>(text.size(), INT32_MAX)));
    if (!run.dst) return;
    Cell* dst = run.dst;
    const char* src = text.data() + run.skipped;
    const uint64_t attrs = CellBits(Cell{0, attr}) * 0x0001000100010001u;
    uint64_t diff = 0;
    int i = 0;
    for (; i + 4 <= run.n; i += 4) {
      const uint64_t cells = SpreadFour(src + i) | attrs;
      diff |= LoadFour(dst + i) ^ cells;
      StoreFour(dst + i, cells);
    }
    for (; i < run.n; ++i) {
      const Cell c{static_cast<uint8_t>(src[i]), attr};
      diff |= CellBits(dst[i]) ^ CellBits(c);
      dst[i] = c;
    }
    if (diff) damaged_ |= 1u << (row - 1);
  }

  // New colours for `n` cells; the characters stay.
  void SetRowColours(int col, int row, int n, uint8_t attr) {
    const Run run = ClipRun(col, row, n);
    if (!run.dst) return;
    bool changed = false;
    for (int i = 0; i < run.n; ++i) {
      changed |= run.dst[i].attr != attr;
      run.dst[i].attr = attr;
    }
    if (changed) damaged_ |= 1u << (row - 1);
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

  // The part of a run of `n` cells from (col, row) that lies on the screen:
  // its first cell (null when none of it does), its length and how many
  // cells of the run lie left of the screen.
  struct Run {
    Cell* dst = nullptr;
    int n = 0;
    int64_t skipped = 0;
  };
  // A cell's two bytes, and four cells, as integers (memcpy: no aliasing).
  static uint64_t CellBits(Cell c) {
    uint16_t v;
    std::memcpy(&v, &c, sizeof v);
    return v;
  }
  static uint64_t LoadFour(const Cell* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void StoreFour(Cell* p, uint64_t v) { std::memcpy(static_cast<void*>(p), &v, sizeof v); }
  // Four character bytes spread into the character bytes of four cells,
  // their attribute bytes zero: byte i goes to byte 2i of the word.
  static uint64_t SpreadFour(const char* p) {
    uint32_t four;
    std::memcpy(&four, p, sizeof four);
    uint64_t v = four;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFu;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFu;
    // Most significant first, the character bytes are the high ones.
    if constexpr (std::endian::native == std::endian::big) v <<= 8;
    return v;
  }
  Run ClipRun(int col, int row, int64_t n) {
    if (row < 1 || row > kScreenRows || n <= 0) return {};
    const int64_t c1 = std::max<int64_t>(col, 1);
    const int64_t c2 = std::min<int64_t>(int64_t{col} + n - 1, kScreenCols);
    if (c1 > c2) return {};
    return {&cells_[Index(static_cast<int>(c1), row)], static_cast<int>(c2 - c1 + 1), c1 - col};
  }

  std::array<Cell, kScreenCells> cells_{};
  CursorState cursor_{};
  uint32_t damaged_ = (1u << kScreenRows) - 1;
  bool cursorChanged_ = true;
};

}  // namespace quill
