// A reference cell-diff encoder for an xterm-like terminal (16 colours, back
// colour erase, autowrap with the delayed wrap), written apart from the
// player's encoder and with the escape sequences spelt out, to judge how
// close the player's output comes to a good one: changed cells only, the
// cheapest of the usual cursor movements (or writing over cells already
// right), only the SGR parameters that change, the wrap at the right edge,
// erase to end of line for blank row ends.
#pragma once

#include <string>

#include "toolkit/cp437.h"
#include "toolkit/screen.h"

namespace quill::bench {

class ReferenceEncoder {
 public:
  // Bytes that take a terminal showing `before` (pen and cursor as the last
  // frame left them) to `after`.
  std::string Frame(const TextScreen& after) {
    std::string out;
    if (!started_) {
      out += "\x1b[H\x1b[2J";
      for (auto& row : shown_)
        for (auto& c : row) c = Look{U' ', -1, -1, false};
      pen_ = Look{U' ', -1, -1, false};
      row_ = col_ = 0;
      wrapPending_ = false;
      started_ = true;
    }
    for (int r = 0; r < kScreenRows; ++r) {
      Look want[kScreenCols];
      for (int c = 0; c < kScreenCols; ++c) want[c] = LookOf(after.At(c + 1, r + 1));
      int tail = kScreenCols;
      const Look& last = want[kScreenCols - 1];
      while (tail > 0 && want[tail - 1].ch == U' ' && SamePen(want[tail - 1], last)) --tail;
      int changedTail = 0;
      for (int c = tail; c < kScreenCols; ++c) changedTail += !(shown_[r][c] == want[c]);
      if (changedTail <= 6) tail = kScreenCols;
      for (int c = 0; c < tail; ++c) {
        if (shown_[r][c] == want[c]) continue;
        if (!(wrapPending_ && r == row_ + 1 && c == 0 && SamePen(pen_, want[c]))) {
          Move(r, c, want, out);
          Pen(want[c], out);
        }
        AppendUtf8(out, want[c].ch);
        shown_[r][c] = want[c];
        row_ = r;
        if (c == kScreenCols - 1) {
          wrapPending_ = true;
        } else {
          col_ = c + 1;
          wrapPending_ = false;
        }
      }
      if (tail < kScreenCols) {
        Move(r, tail, want, out);
        Pen(want[tail], out);
        out += "\x1b[K";
        for (int c = tail; c < kScreenCols; ++c) shown_[r][c] = want[c];
      }
    }
    return out;
  }

 private:
  struct Look {
    char32_t ch;
    int fg, bg;
    bool blink;
    friend bool operator==(const Look&, const Look&) = default;
  };
  static bool SamePen(const Look& a, const Look& b) {
    return a.fg == b.fg && a.bg == b.bg && a.blink == b.blink;
  }
  static Look LookOf(const Cell& c) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    char32_t u = Cp437ToUnicode(c.ch);
    return Look{u ? u : U' ', kAnsi[c.attr & 7] + (c.attr & 8), kAnsi[(c.attr >> 4) & 7],
                (c.attr & 0x80) != 0};
  }

  void Move(int r, int c, const Look* want, std::string& out) {
    if (!wrapPending_ && r == row_ && c == col_) return;
    std::string best = "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
    auto keep = [&best](const std::string& s) {
      if (s.size() < best.size()) best = s;
    };
    if (!wrapPending_) {
      std::string vertical;
      if (r > row_) vertical = r - row_ == 1 ? "\n" : "\x1b[" + std::to_string(r - row_) + "B";
      if (r < row_) vertical = r - row_ == -1 ? "\x1b[A" : "\x1b[" + std::to_string(row_ - r) + "A";
      auto horizontal = [&](int from) -> std::string {
        if (from == c) return "";
        std::string h = "\x1b[" + std::to_string(c + 1) + "G";
        auto keepH = [&h](const std::string& s) {
          if (s.size() < h.size()) h = s;
        };
        if (c > from) {
          keepH("\x1b[" + std::to_string(c - from) + "C");
          std::string over;
          bool ok = true;
          for (int x = from; x < c && ok; ++x) {
            ok = shown_[r][x] == want[x] && SamePen(want[x], pen_);
            AppendUtf8(over, want[x].ch);
          }
          if (ok) keepH(over);
        } else {
          keepH(from - c == 1 ? "\b" : "\x1b[" + std::to_string(from - c) + "D");
        }
        return h;
      };
      keep(vertical + horizontal(col_));
      keep("\r" + vertical + horizontal(0));
    }
    out += best;
    row_ = r;
    col_ = c;
    wrapPending_ = false;
  }

  void Pen(const Look& want, std::string& out) {
    if (SamePen(pen_, want)) return;
    std::string params;
    auto add = [&params](int p) { params += (params.empty() ? "" : ";") + std::to_string(p); };
    if (pen_.blink && !want.blink) {
      add(25);
    } else if (!pen_.blink && want.blink) {
      add(5);
    }
    if (pen_.fg != want.fg) add(want.fg < 8 ? 30 + want.fg : 90 + want.fg - 8);
    if (pen_.bg != want.bg) add(40 + want.bg);
    out += "\x1b[" + params + "m";
    pen_ = want;
  }

  bool started_ = false;
  Look shown_[kScreenRows][kScreenCols]{};
  Look pen_{};
  int row_ = 0, col_ = 0;
  bool wrapPending_ = false;
};

}  // namespace quill::bench
