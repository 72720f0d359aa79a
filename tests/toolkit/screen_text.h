// Helpers for toolkit tests: read a screen back as text and attributes.
#pragma once

#include <string>
#include <vector>

#include "support/fake_console.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace quill::test {

// The characters of columns c1..c2 of a row.
inline std::string RowText(const TextScreen& s, int row, int c1 = 1,
                           int c2 = kScreenCols) {
  std::string out;
  for (int c = c1; c <= c2; ++c) out.push_back(static_cast<char>(s.At(c, row).ch));
  return out;
}

// Fills the whole screen with a pattern in which every cell differs from its
// neighbours: the character and the attribute both depend on the position.
inline void FillPattern(Toolkit& tk) {
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      tk.Screen().Set(c, r, Cell{static_cast<uint8_t>('A' + (c + r) % 26),
                                 static_cast<uint8_t>((c * 7 + r) & 0x7F)});
}

inline Cell PatternCell(int c, int r) {
  return Cell{static_cast<uint8_t>('A' + (c + r) % 26),
              static_cast<uint8_t>((c * 7 + r) & 0x7F)};
}

// A FakeConsole that keeps a copy of every screen it was shown, with the
// virtual time at which it was shown.
class RecordingConsole : public FakeConsole {
 public:
  struct Frame {
    int64_t t;
    TextScreen screen;
    uint32_t damaged;
  };
  std::vector<Frame> frames;
  void Present(const TextScreen& screen, uint32_t damaged) override {
    FakeConsole::Present(screen, damaged);
    frames.push_back({now, screen, damaged});
  }
};

}  // namespace quill::test
