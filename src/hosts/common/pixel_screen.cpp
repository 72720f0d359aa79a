/*
 * Draws a text screen into a buffer of 32-bit pixels and keeps its blinking and cursor current.
 * Present copies the damaged rows into shown_ and paints them; Update later repaints from that
 * copy when a blink or cursor phase flips, without needing the caller's screen. NextChange gives
 * the moment of the next flip, so a host can sleep until then. Painted rectangles pile up until
 * TakePainted collects them. The caller supplies the time throughout.
 */
#include "hosts/common/pixel_screen.h"

#include <algorithm>

namespace quill {
namespace {

// The cursor: the last two of the cell's sixteen pixel rows.
constexpr int kCursorTop = 14;

// Rows count from 1, bits from 0: row 3 is bit 2, value 4.
uint32_t RowBit(int row) { return 1u << (row - 1); }

}  // namespace

PixelPalette ArgbPalette() {
  PixelPalette p{};
  for (int i = 0; i < 16; ++i) p[i] = 0xFF000000u | kTextPalette[i];
  return p;
}

// Swaps red and blue so that a little-endian machine stores the bytes as R, G, B, A: 0xAA5500
// becomes 0xFF0055AA, in memory AA 55 00 FF.
PixelPalette RgbaBytePalette() {
  PixelPalette p{};
  for (int i = 0; i < 16; ++i) {
    const uint32_t rgb = kTextPalette[i];
    p[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
  return p;
}

PixelScreen::PixelScreen(const GlyphRows& glyphs, const PixelPalette& palette, BlinkMode blink)
    : glyphs_(glyphs),
      palette_(palette),
      blink_(blink),
      pixels_(kScreenPixelsWide * kScreenPixelsHigh, palette[0]) {}

// Even phases since epoch_ show the ink, odd ones hide it. With nothing to blink the answer is a
// constant true, so Update sees no flip.
bool PixelScreen::BlinkPhase(Clock::time_point t) const {
  return blink_ == BlinkMode::On && blinkRows_
             ? ((t - epoch_) / std::chrono::milliseconds(kBlinkPhaseMs)) % 2 == 0
             : true;
}

bool PixelScreen::CursorPhase(Clock::time_point t) const {
  return ((t - cursorEpoch_) / std::chrono::milliseconds(kCursorPhaseMs)) % 2 == 0;
}

// Paints from shown_, blinkVisible_ and cursorVisible_, so callers set these first. The cursor's
// rows are filled with the foreground even while a blinking character is hidden.
void PixelScreen::PaintCell(int col, int row) {
  const Cell& c = shown_.At(col, row);
  const CellLook look = LookOf(c.attr, blink_);
  const uint32_t fg = palette_[look.fg];
  const uint32_t bg = palette_[look.bg];
  const bool ink = !look.blinks || blinkVisible_;
  const bool cursor = CursorShown() && cursorVisible_ && shown_.Cursor().col == col && shown_.Cursor().row == row;
  const auto& glyph = glyphs_[c.ch];
  // The cell joins the rectangle painted just before it when it is its
  // right-hand neighbour.
  const PixelRect r{(col - 1) * kCellPixelsWide, (row - 1) * kCellPixelsHigh, kCellPixelsWide, kCellPixelsHigh};
  // A row painted from left to right thus ends up as one rectangle rather than one per cell.
  if (!painted_.empty() && painted_.back().y == r.y && painted_.back().h == r.h &&
      painted_.back().x + painted_.back().w == r.x)
    painted_.back().w += r.w;
  else
    painted_.push_back(r);
  uint32_t* p = pixels_.data() + (row - 1) * kCellPixelsHigh * kScreenPixelsWide + (col - 1) * kCellPixelsWide;
  for (int y = 0; y < kCellPixelsHigh; ++y, p += kScreenPixelsWide) {
    if (cursor && y >= kCursorTop) {
      std::fill(p, p + kCellPixelsWide, fg);
      continue;
    }
    const uint8_t bits = ink ? glyph[y] : 0;
    // The glyph's highest bit is its leftmost pixel.
    for (int x = 0; x < 8; ++x) p[x] = (bits >> (7 - x)) & 1 ? fg : bg;
    // The ninth column repeats the eighth for characters that extend right, so that they join
    // their neighbour; for others it is background, the gap between letters.
    p[8] = ExtendsRight(c.ch) && (bits & 1) ? fg : bg;
  }
}

void PixelScreen::PaintBlinking(int row) {
  for (int c = 1; c <= kScreenCols; ++c)
    if (LookOf(shown_.At(c, row).attr, blink_).blinks) PaintCell(c, row);
}

std::vector<PixelRect> PixelScreen::TakePainted() {
  std::vector<PixelRect> out;
  out.swap(painted_);
  return out;
}

void PixelScreen::Present(const TextScreen& screen, uint32_t damagedRows, Clock::time_point now) {
  // The first call paints every row whatever the caller reports, since shown_ holds nothing of the
  // screen yet.
  if (!haveShown_) {
    damagedRows = kAllRows;
    haveShown_ = true;
  }
  for (int r = 1; r <= kScreenRows; ++r) {
    if (!(damagedRows & RowBit(r))) continue;
    bool blinks = false;
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell cell = screen.At(c, r);
      shown_.Set(c, r, cell);
      // Noted whatever the blink mode, so that SetBlink can change the mode without scanning the
      // cells again.
      blinks |= (cell.attr & 0x80) != 0;
    }
    blinkRows_ = blinks ? blinkRows_ | RowBit(r) : blinkRows_ & ~RowBit(r);
  }
  const CursorState old = drawnCursor_;
  shown_.SetCursor(screen.Cursor());
  // A moved cursor shows at once, at the start of its lit phase.
  if (!(old == screen.Cursor())) {
    cursorEpoch_ = now;
    cursorVisible_ = true;
  }
  // Must follow the loop above, because BlinkPhase depends on blinkRows_.
  blinkVisible_ = BlinkPhase(now);
  for (int r = 1; r <= kScreenRows; ++r)
    if (damagedRows & RowBit(r)) PaintRow(r);
  // shown_ already has the new cursor, so repainting the old cell wipes the cursor from it, even
  // in an undamaged row.
  if (TextScreen::InBounds(old.col, old.row)) PaintCell(old.col, old.row);
  const CursorState& cur = screen.Cursor();
  const int col = std::clamp(cur.col, 1, kScreenCols), row = std::clamp(cur.row, 1, kScreenRows);
  PaintCell(col, row);
  drawnCursor_ = {col, row, cur.visible};
}

bool PixelScreen::Update(Clock::time_point now) {
  bool painted = false;
  const bool blink = BlinkPhase(now);
  if (blink != blinkVisible_) {
    blinkVisible_ = blink;
    for (int r = 1; r <= kScreenRows; ++r)
      if (blinkRows_ & RowBit(r)) PaintBlinking(r);
    painted = true;
  }
  const bool cur = CursorPhase(now);
  if (cur != cursorVisible_) {
    // Tracked for a hidden cursor too, but only a shown one costs a repaint.
    cursorVisible_ = cur;
    if (CursorShown()) {
      PaintCell(std::clamp(shown_.Cursor().col, 1, kScreenCols), std::clamp(shown_.Cursor().row, 1, kScreenRows));
      painted = true;
    }
  }
  return painted;
}

PixelScreen::Clock::time_point PixelScreen::NextChange(Clock::time_point now) const {
  auto next = Clock::time_point::max();
  auto nextOf = [&](Clock::time_point from, int phaseMs) {
    const auto phase = std::chrono::milliseconds(phaseMs);
    // The first phase boundary strictly after now: with 500 ms phases, 1200 ms gives (2 + 1) * 500
    // = 1500, and exactly 1000 also gives 1500. If nothing blinks and no cursor shows, the result
    // stays at the maximum time.
    return from + ((now - from) / phase + 1) * phase;
  };
  if (blink_ == BlinkMode::On && blinkRows_) next = std::min(next, nextOf(epoch_, kBlinkPhaseMs));
  if (CursorShown()) next = std::min(next, nextOf(cursorEpoch_, kCursorPhaseMs));
  return next;
}

void PixelScreen::SetBlink(BlinkMode blink, Clock::time_point now) {
  if (blink == blink_) return;
  blink_ = blink;
  blinkVisible_ = BlinkPhase(now);
  if (!haveShown_) return;
  // The mode feeds into LookOf for each cell, so colours may change as well as blinking, and all
  // rows are repainted.
  for (int r = 1; r <= kScreenRows; ++r) PaintRow(r);
}

}  // namespace quill
