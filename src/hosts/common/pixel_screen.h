// The text screen in pixels, for the hosts that draw it themselves (the
// window, the web page): 80 x 25 cells of 9 x 16 pixels, the line-drawing
// characters 192..223 carrying their eighth column into the ninth, the
// sixteen colours, real blink and the blinking underline cursor. The host
// gives it the cells it is shown and the time; it paints what changed,
// keeps the rectangles it painted for the host to put on its screen, and
// says when the next blink or cursor phase is due, so the host can sleep
// until then.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "hosts/common/text_look.h"
#include "toolkit/cell_font.h"
#include "toolkit/palette.h"
#include "toolkit/screen.h"

namespace quill {

constexpr int kScreenPixelsWide = kScreenCols * kCellPixelsWide;  // 720
constexpr int kScreenPixelsHigh = kScreenRows * kCellPixelsHigh;  // 400

// 8 x 16 glyphs for every code page 437 byte: rows[code][y], bit 7 the
// leftmost pixel (a CellFont's).
using GlyphRows = decltype(CellFont::rows);
// The sixteen colours as the host's 32-bit pixels.
using PixelPalette = std::array<uint32_t, 16>;

// A rectangle of the screen's pixels.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The text palette as pixels 0xAARRGGBB (an ARGB8888 texture).
PixelPalette ArgbPalette();
// The text palette as pixels whose bytes in memory are R, G, B, A (a
// canvas's image data on a little-endian machine).
PixelPalette RgbaBytePalette();

class PixelScreen {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr uint32_t kAllRows = (1u << kScreenRows) - 1;

  PixelScreen(const GlyphRows& glyphs, const PixelPalette& palette, BlinkMode blink);

  // Takes the rows of `screen` marked in `damagedRows` (all of them the
  // first time) and the cursor, and paints them.
  void Present(const TextScreen& screen, uint32_t damagedRows, Clock::time_point now);
  // Repaints what blinks when its phase has changed by `now`; true when
  // anything was painted.
  bool Update(Clock::time_point now);
  // The next moment at which something on the screen blinks; max() when
  // nothing does.
  Clock::time_point NextChange(Clock::time_point now) const;
  // Another blink setting: everything is painted again.
  void SetBlink(BlinkMode blink, Clock::time_point now);
  BlinkMode Blink() const { return blink_; }

  // kScreenPixelsWide x kScreenPixelsHigh pixels, row by row.
  const uint32_t* Pixels() const { return pixels_.data(); }
  // The rectangles painted since the last call (the whole screen the first
  // time: the host's copy starts blank), runs of cells along a row merged.
  std::vector<PixelRect> TakePainted();
  const TextScreen& Shown() const { return shown_; }
  bool HaveShown() const { return haveShown_; }

 private:
  void PaintCell(int col, int row);
  void PaintRow(int row) {
    for (int c = 1; c <= kScreenCols; ++c) PaintCell(c, row);
  }
  // The blinking cells of `row`.
  void PaintBlinking(int row);
  bool BlinkPhase(Clock::time_point t) const;
  bool CursorPhase(Clock::time_point t) const;
  bool CursorShown() const { return haveShown_ && shown_.Cursor().visible; }

  const GlyphRows& glyphs_;
  PixelPalette palette_;
  BlinkMode blink_;
  std::vector<uint32_t> pixels_;
  TextScreen shown_;
  bool haveShown_ = false;
  CursorState drawnCursor_{0, 0, false};  // where the cursor was painted
  uint32_t blinkRows_ = 0;                // rows that hold blinking characters
  Clock::time_point epoch_ = Clock::now();        // of the characters' blink
  Clock::time_point cursorEpoch_ = Clock::now();  // of the cursor's, restarted when it moves
  bool blinkVisible_ = true;   // the blinking characters' phase as painted
  bool cursorVisible_ = true;  // the cursor's phase as painted
  std::vector<PixelRect> painted_{{0, 0, kScreenPixelsWide, kScreenPixelsHigh}};
};

}  // namespace quill
