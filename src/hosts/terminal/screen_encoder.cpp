/*
 * Turns a frame of screen cells into terminal output, sending only what differs from what is
 * already shown. Frame compares the wanted cells with the remembered ones and calls Put for each
 * difference; Put moves the cursor, sets the pen and writes the glyph. The remembered cells, pen
 * and cursor position are updated as bytes are appended, so the output must reach the terminal
 * complete and in order. Where there are several ways to move, the shortest string wins.
 */
#include "hosts/terminal/screen_encoder.h"

#include <algorithm>
#include <optional>

#include "toolkit/cp437.h"

namespace quill {
namespace {

// Writing over cells already right is tried for gaps up to this long.
constexpr int kMaxRewrite = 12;

// On equal length the earlier candidate stays, so callers' order of trying decides ties.
void KeepShorter(std::optional<std::string>& best, std::string candidate) {
  if (!best || candidate.size() < best->size()) best = std::move(candidate);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The shortest of: the absolute move to `to`, `n` single steps, one step of
// `n`; none when the terminal has none of them.
std::optional<std::string> Cheapest(const std::string& absolute, int to, const std::string& step,
                                    const std::string& steps, int n) {
  // Two columns to the right cost 6 bytes as two "\x1b[C" steps but 4 as "\x1b[2C". An empty
  // capability string means the terminal lacks it, so it is not tried.
  std::optional<std::string> best;
  if (!absolute.empty()) KeepShorter(best, TermInfo::Param(absolute, to));
  if (!step.empty()) KeepShorter(best, Repeat(step, n));
  if (!steps.empty()) KeepShorter(best, TermInfo::Param(steps, n));
  return best;
}

}  // namespace

// Copies seq to out, joining colour and attribute sequences that directly follow each other:
// "\x1b[1m\x1b[34m" becomes "\x1b[1;34m". The collected views point into seq.
void AppendMergingSgr(std::string_view seq, std::string& out) {
  std::vector<std::string_view> params;
  auto flush = [&] {
    if (params.empty()) return;
    out += "\x1b[";
    for (size_t i = 0; i < params.size(); ++i) {
      if (i) out += ';';
      // An empty parameter means 0. It is spelled out when joined with others, so "\x1b[m" and
      // "\x1b[1m" give "\x1b[0;1m"; alone it stays empty.
      if (params[i].empty() && params.size() > 1) {
        out += '0';
      } else {
        out += params[i];
      }
    }
    out += 'm';
    params.clear();
  };
  size_t i = 0;
  while (i < seq.size()) {
    if (seq[i] == '\x1b' && i + 1 < seq.size() && seq[i + 1] == '[') {
      size_t j = i + 2;
      while (j < seq.size() && ((seq[j] >= '0' && seq[j] <= '9') || seq[j] == ';' || seq[j] == ':')) ++j;
      // Sequences with another final letter, or cut off, are not collected and get copied byte by
      // byte below.
      if (j < seq.size() && seq[j] == 'm') {
        params.push_back(seq.substr(i + 2, j - i - 2));
        i = j + 1;
        continue;
      }
    }
    // Anything else must come after the attributes that preceded it, so those are written out
    // first.
    flush();
    out += seq[i++];
  }
  flush();
}

ScreenEncoder::ScreenEncoder(const TermInfo& info, bool utf8)
    : ti_(info), utf8_(utf8), shown_(kScreenRows * kScreenCols) {}

// lines and cols are the size of the whole terminal; the origin is where the screen's top left
// cell lies on it. MoveTo, Put and Shown work in terminal coordinates.
void ScreenEncoder::Reset(int lines, int cols, int originRow, int originCol) {
  lines_ = lines;
  cols_ = cols;
  originRow_ = originRow;
  originCol_ = originCol;
  Forget();
}

// A line-drawing cell holds a key character that the terminal maps itself, so it goes out as a
// single byte and is right only while the pen has kAcs on.
void ScreenEncoder::AppendGlyph(const TermCell& c, std::string& out) const {
  if ((c.pen.flags & Pen::kAcs) || c.ch < 0x80 || !utf8_) {
    out += static_cast<char>(c.ch);
  } else {
    AppendUtf8(out, c.ch);
  }
}

void ScreenEncoder::Clear(std::string& out) {
  // Default colours first, so the cleared terminal is blank in them.
  std::string seq = ti_.sgr0;
  // sgr0 may already contain the string that ends line-drawing mode; it is added only when it does
  // not.
  if (!ti_.rmacs.empty() && ti_.sgr0.find(ti_.rmacs) == std::string::npos) seq += ti_.rmacs;
  AppendMergingSgr(seq, out);
  out += ti_.clear;
  penKnown_ = true;
  pen_ = Pen{};
  std::fill(shown_.begin(), shown_.end(), TermCell{});
  curKnown_ = true;
  pendingWrap_ = false;
  curRow_ = curCol_ = 0;
  cleared_ = true;
}

// An empty string means no move is needed, while no value means the terminal has no way to do it.
// Callers must keep the two apart.
std::optional<std::string> ScreenEncoder::Vertical(int from, int to) const {
  if (from == to) return std::string();
  if (to > from) return Cheapest(ti_.vpa, to, ti_.cud1, ti_.cud, to - from);
  return Cheapest(ti_.vpa, to, ti_.cuu1, ti_.cuu, from - to);
}

std::optional<std::string> ScreenEncoder::Horizontal(int r, int from, int to) const {
  if (from == to) return std::string();
  if (to < from) return Cheapest(ti_.hpa, to, ti_.cub1, ti_.cub, from - to);
  std::optional<std::string> best = Cheapest(ti_.hpa, to, ti_.cuf1, ti_.cuf, to - from);
  // Writing the cells in between again, when they are already right and
  // drawn with the pen that is on.
  if (to - from > kMaxRewrite || !target_ || !penKnown_) return best;
  // Rewriting a gap of three ASCII cells costs three bytes, often less than a move. It is given up
  // as soon as one cell is outside the screen, still differs from the target or needs another pen.
  std::string cells;
  for (int c = from; c < to; ++c) {
    if (!InScreen(r, c)) return best;
    const TermCell& have = Shown(r, c);
    const TermCell& want = target_[(r - originRow_) * kScreenCols + (c - originCol_)];
    if (!(have == want) || !(have.pen == pen_)) return best;
    AppendGlyph(have, cells);
  }
  KeepShorter(best, std::move(cells));
  return best;
}

void ScreenEncoder::MoveTo(int r, int c, std::string& out) {
  // With a wrap pending, the real cursor position differs from a plain stay in the last column, so
  // even a move to the same cell is sent.
  if (curKnown_ && !pendingWrap_ && r == curRow_ && c == curCol_) return;
  if (!ti_.msgr && penKnown_ && (pen_.flags & (Pen::kBold | Pen::kBlink | Pen::kReverse))) {
    // Moving with attributes on is not safe on this terminal.
    AppendMergingSgr(ti_.sgr0, out);
    // Records what sgr0 did: attributes and colours are gone, but line-drawing mode survives
    // unless sgr0 ends it.
    pen_.flags &= SgrResetsAcs() ? 0 : Pen::kAcs;
    pen_.fg = pen_.bg = -1;
  }
  // The absolute move needs no known position, so best always has a value; the relative ones
  // compete only when the position is certain.
  std::optional<std::string> best = TermInfo::Param(ti_.cup, r, c);
  if (curKnown_ && !pendingWrap_) {
    // The vertical part comes first, so the horizontal part may rewrite cells of the target row r.
    const auto vertical = Vertical(curRow_, r);
    const auto along = Horizontal(r, curCol_, c);
    if (vertical && along) KeepShorter(best, *vertical + *along);
    const auto fromStart = Horizontal(r, 0, c);
    if (vertical && fromStart && !ti_.cr.empty()) KeepShorter(best, ti_.cr + *vertical + *fromStart);
  }
  out += *best;
  curKnown_ = true;
  pendingWrap_ = false;
  curRow_ = r;
  curCol_ = c;
}

// Brings the terminal from pen_ to want. There is no separate way here to switch off one attribute
// or return to a default colour, so either forces a full reset and then setting again what
// remains. Going from bold in colour 4 to plain in colour 4 sends sgr0 and then colour 4 again.
void ScreenEncoder::SetPen(const Pen& want, std::string& out) {
  if (penKnown_ && want == pen_) return;
  std::string seq;
  constexpr uint8_t kOnOff = Pen::kBold | Pen::kBlink | Pen::kReverse;
  const bool reset = !penKnown_ || (pen_.flags & ~want.flags & kOnOff) ||
                     (pen_.fg >= 0 && want.fg < 0) || (pen_.bg >= 0 && want.bg < 0);
  if (reset) {
    seq += ti_.sgr0;
    const bool acsOff = SgrResetsAcs();
    // With the pen unknown, line-drawing mode might be on, so it is ended explicitly to reach a
    // known state.
    if (!penKnown_ && !acsOff) seq += ti_.rmacs;
    uint8_t acs = penKnown_ && !acsOff ? (pen_.flags & Pen::kAcs) : 0;
    pen_ = Pen{};
    pen_.flags = acs;
    penKnown_ = true;
  }
  const uint8_t add = want.flags & ~pen_.flags;
  if (add & Pen::kBold) seq += ti_.bold;
  if (add & Pen::kBlink) seq += ti_.blink;
  if (add & Pen::kReverse) seq += ti_.rev;
  if (want.fg != pen_.fg && want.fg >= 0) seq += TermInfo::Param(ti_.setaf, want.fg);
  if (want.bg != pen_.bg && want.bg >= 0) seq += TermInfo::Param(ti_.setab, want.bg);
  if ((want.flags ^ pen_.flags) & Pen::kAcs) seq += (want.flags & Pen::kAcs) ? ti_.smacs : ti_.rmacs;
  AppendMergingSgr(seq, out);
  pen_ = want;
}

// Tracks where the cursor stands after a glyph in column c. In the last column it stays put
// without automatic margins, stays with a wrap pending under xenl, and otherwise is already at the
// start of the next row.
void ScreenEncoder::Advance(int r, int c) {
  curRow_ = r;
  if (c < cols_ - 1) {
    curCol_ = c + 1;
    pendingWrap_ = false;
  } else if (!ti_.am) {
    curCol_ = c;
    pendingWrap_ = false;
  } else if (ti_.xenl) {
    curCol_ = c;
    pendingWrap_ = true;
  } else {
    curRow_ = r + 1;
    curCol_ = 0;
    pendingWrap_ = false;
  }
}

void ScreenEncoder::Put(int r, int c, const TermCell& cell, std::string& out) {
  // A terminal that wraps at once would scroll on its last cell: that one
  // cell is left as it is.
  if (ti_.am && !ti_.xenl && r == lines_ - 1 && c == cols_ - 1) return;
  // After the last column the next character lands at the start of the next
  // row by itself; only a change of pen could disturb that.
  const bool wraps = pendingWrap_ && curKnown_ && r == curRow_ + 1 && c == 0 && penKnown_ &&
                     pen_ == cell.pen;
  if (!wraps) {
    // The move has to come first: MoveTo may drop attributes, which SetPen then restores.
    MoveTo(r, c, out);
    SetPen(cell.pen, out);
  }
  AppendGlyph(cell, out);
  Shown(r, c) = cell;
  Advance(r, c);
}

// cells holds kScreenRows rows of kScreenCols cells. A hidden cursor is switched off before
// drawing, and a visible one is placed after it.
void ScreenEncoder::Frame(const TermCell* cells, bool cursorVisible, int cursorRow, int cursorCol,
                          std::string& out) {
  if (!cleared_) Clear(out);
  if (!cursorVisible && cursorShown_ != 0) {
    out += ti_.civis;
    cursorShown_ = 0;
  }
  target_ = cells;
  // Erasing reaches the terminal's right edge, so it is used only when the screen ends there too.
  const bool flushRight = originCol_ + kScreenCols == cols_ && !ti_.el.empty();
  for (int sr = 0; sr < kScreenRows; ++sr) {
    const TermCell* want = cells + sr * kScreenCols;
    const int r = originRow_ + sr;
    if (r >= lines_) break;
    // A blank end of the row in one pen that erasing gives as well.
    int tail = kScreenCols;
    if (flushRight) {
      const Pen p = want[kScreenCols - 1].pen;
      // Erased cells take the current background only on a terminal with bce; elsewhere the pen
      // must have the default one.
      const bool erasable = !(p.flags & Pen::kReverse) && (ti_.bce || p.bg < 0);
      if (erasable) {
        while (tail > 0 && want[tail - 1].ch == U' ' && want[tail - 1].pen == p) --tail;
      }
      int changed = 0;
      for (int c = tail; c < kScreenCols; ++c) changed += !(Shown(r, originCol_ + c) == want[c]);
      // Erasing must beat writing the cells: with a 3-byte el, up to 6 changed cells are written
      // one by one, and from 7 on the tail is erased.
      if (changed <= static_cast<int>(ti_.el.size()) + 3) tail = kScreenCols;
    }
    for (int c = 0; c < tail; ++c) {
      const int tc = originCol_ + c;
      if (!(Shown(r, tc) == want[c])) Put(r, tc, want[c], out);
    }
    if (tail < kScreenCols) {
      // el erases with the pen in force, hence SetPen before it and after the move. The cursor
      // stays where it is, so no Advance follows.
      MoveTo(r, originCol_ + tail, out);
      SetPen(want[tail].pen, out);
      out += ti_.el;
      for (int c = tail; c < kScreenCols; ++c) Shown(r, originCol_ + c) = want[c];
    }
  }
  // The caller's cells are not kept beyond the drawing, and the last cursor move then does no
  // rewriting.
  target_ = nullptr;
  if (cursorVisible) {
    MoveTo(originRow_ + cursorRow, originCol_ + cursorCol, out);
    // Values other than 0 and 1 count as unknown and make both checks send their string.
    if (cursorShown_ != 1) {
      out += ti_.cnorm;
      cursorShown_ = 1;
    }
  }
}

void ScreenEncoder::Notice(const std::vector<std::string>& lines, Pen pen, std::string& out) {
  Clear(out);
  if (cursorShown_ != 0) {
    out += ti_.civis;
    cursorShown_ = 0;
  }
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < lines_; ++i) {
    // Uses the absolute move directly, because the lines are written without tracking the cursor.
    // Rows count from the top of the terminal, not from the origin.
    out += TermInfo::Param(ti_.cup, static_cast<int>(i), 0);
    SetPen(pen, out);
    out += lines[i];
  }
  curKnown_ = false;
  // The notice is not recorded in shown_, so the next Frame must clear and draw everything again.
  cleared_ = false;
}

}  // namespace quill
