#include "hosts/terminal/input_decoder.h"

#include <cwchar>
#include <cstdlib>

#include "hosts/common/mouse_move.h"
#include "toolkit/cp437.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

constexpr size_t kMaxSequence = 32;  // longer "sequences" are line noise

bool IsParam(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The first number of a parameter string ("15;2" gives 15), 0 when none.
int FirstParam(std::string_view params) {
  int v = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 10000) break;
  }
  return v;
}

// Cursor keys and function keys by their final letter (CSI or SS3 form).
int LetterKey(char final) {
  switch (final) {
    case 'A': return key::Up;
    case 'B': return key::Down;
    case 'C': return key::Right;
    case 'D': return key::Left;
    case 'H': return key::Home;
    case 'F': return key::End;
    case 'P': return key::F1;
    case 'Q': return key::F1 + 1;
    case 'R': return key::F1 + 2;
    case 'S': return key::F1 + 3;
    case 'Z': return 15 + 128;  // Shift-Tab: scan code 15
    default: return -1;
  }
}

// Keys of the form CSI number ~ (vt220 and xterm; 1/4 and 7/8 are the
// Home/End of the two usual conventions).
int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return key::Home;
    case 2: return key::Ins;
    case 3: return key::Del;
    case 4: case 8: return key::End;
    case 5: return key::PgUp;
    case 6: return key::PgDn;
    case 11: case 12: case 13: case 14: case 15:
      return key::F1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21:
      return key::F1 + 5 + (n - 17);
    default: return -1;
  }
}

}  // namespace

void InputDecoder::MouseReport(int button, int col, int row, bool press) {
  if (button & 64) return;  // the wheel
  if (button & 32) {
    // A movement: one KeyCode per report, by its main direction.
    if (mouseCol_ >= 0) {
      int dx = col - mouseCol_;
      int dy = row - mouseRow_;
      if (dx != 0 || dy != 0) out_.push_back({MouseMoveKey(dx, dy), InputSource::Mouse});
    }
  } else if (press) {
    if ((button & 3) == 0)
      out_.push_back({key::LeftButton, InputSource::Mouse, static_cast<int16_t>(col), static_cast<int16_t>(row)});
    if ((button & 3) == 2) out_.push_back({key::RightButton, InputSource::Mouse});
  }
  mouseCol_ = col;
  mouseRow_ = row;
}

InputDecoder::Step InputDecoder::DecodeEscape(size_t i, size_t& used, bool final) {
  const size_t n = buf_.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(buf_[k]); };
  if (i + 1 >= n) {
    if (!final) return Step::Incomplete;
    Char(key::Esc);
    used = 1;
    return Step::Done;
  }
  const unsigned char kind = at(i + 1);
  if (kind == '[') {
    size_t j = i + 2;
    if (j >= n) {
      if (!final) return Step::Incomplete;
      Char(key::Esc);  // Esc, then '[' on its own
      used = 1;
      return Step::Done;
    }
    if (at(j) == '<') {
      // SGR mouse: ESC [ < button ; col ; row (M press or motion, m release)
      size_t k = j + 1;
      while (k < n && (IsParam(at(k)) && at(k) != '<')) ++k;
      if (k >= n) {
        if (!final && k - i < kMaxSequence) return Step::Incomplete;
        used = k - i;
        return Step::Done;
      }
      used = k - i + 1;
      if (at(k) == 'M' || at(k) == 'm') {
        int v[3] = {0, 0, 0};
        int idx = 0;
        for (size_t p = j + 1; p < k && idx < 3; ++p) {
          if (at(p) == ';') {
            ++idx;
          } else if (at(p) >= '0' && at(p) <= '9' && v[idx] < 100000) {
            v[idx] = v[idx] * 10 + (at(p) - '0');
          }
        }
        MouseReport(v[0], v[1], v[2], at(k) == 'M');
      }
      return Step::Done;
    }
    if (at(j) == 'M') {
      // X10 mouse: ESC [ M then button, column, row as bytes offset by 32.
      if (j + 3 >= n) {
        if (!final) return Step::Incomplete;
        used = n - i;
        return Step::Done;
      }
      int b = at(j + 1) - 32;
      int col = at(j + 2) - 32;
      int row = at(j + 3) - 32;
      used = j + 4 - i;
      if ((b & 3) == 3 && !(b & 32)) {
        MouseReport(b, col, row, false);  // release
      } else {
        MouseReport(b, col, row, true);
      }
      return Step::Done;
    }
    if (at(j) == '[') {
      // The Linux console's F1..F5: ESC [ [ A..E
      if (j + 1 >= n) {
        if (!final) return Step::Incomplete;
        used = n - i;
        return Step::Done;
      }
      unsigned char f = at(j + 1);
      if (f >= 'A' && f <= 'E') Key(static_cast<uint8_t>(key::F1 + (f - 'A')));
      used = j + 2 - i;
      return Step::Done;
    }
    size_t k = j;
    while (k < n && IsParam(at(k))) ++k;
    while (k < n && IsIntermediate(at(k))) ++k;
    if (k >= n) {
      if (!final && k - i < kMaxSequence) return Step::Incomplete;
      used = k - i;
      return Step::Done;
    }
    if (!IsFinal(at(k))) {
      // Not a sequence after all: drop ESC [ and what followed up to here.
      used = k - i;
      return Step::Done;
    }
    used = k - i + 1;
    std::string_view params(buf_.data() + j, k - j);
    int code = at(k) == '~' ? TildeKey(FirstParam(params)) : LetterKey(static_cast<char>(at(k)));
    if (code >= 0) Key(static_cast<uint8_t>(code));
    return Step::Done;
  }
  if (kind == 'O') {
    // SS3: ESC O letter, possibly with modifier digits between.
    size_t k = i + 2;
    while (k < n && IsParam(at(k))) ++k;
    if (k >= n) {
      if (!final) return Step::Incomplete;
      Char(key::Esc);
      used = 1;
      return Step::Done;
    }
    used = k - i + 1;
    unsigned char f = at(k);
    if (f == 'M') {
      Char(key::Enter);  // the keypad's Enter
    } else if (f >= 'p' && f <= 'y') {
      Char(static_cast<uint8_t>('0' + (f - 'p')));  // keypad digits
    } else {
      int code = LetterKey(static_cast<char>(f));
      if (code >= 0) Key(static_cast<uint8_t>(code));
    }
    return Step::Done;
  }
  // ESC followed by anything else: the Esc key, then that byte on its own
  // (this is also what Alt with a key sends; nothing typed is lost).
  Char(key::Esc);
  used = 1;
  return Step::Done;
}

InputDecoder::Step InputDecoder::DecodeUtf8(size_t i, size_t& used, bool final) {
  const size_t n = buf_.size();
  const unsigned char lead = static_cast<unsigned char>(buf_[i]);
  size_t len;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
  } else {
    used = 1;  // not a lead byte
    return Step::Done;
  }
  for (size_t k = 1; k < len; ++k) {
    if (i + k >= n) {
      if (!final) return Step::Incomplete;
      used = n - i;
      return Step::Done;
    }
    unsigned char c = static_cast<unsigned char>(buf_[i + k]);
    if ((c & 0xC0) != 0x80) {
      used = k;  // broken: drop what came so far, decode c afresh
      return Step::Done;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  used = len;
  if (auto code = UnicodeToCp437(cp)) Char(*code);
  return Step::Done;
}

void InputDecoder::Feed(std::string_view bytes, bool final) {
  buf_.append(bytes);
  size_t i = 0;
  while (i < buf_.size()) {
    const unsigned char c = static_cast<unsigned char>(buf_[i]);
    size_t used = 1;
    if (c == 0x1B) {
      if (DecodeEscape(i, used, final) == Step::Incomplete) break;
    } else if (c >= 0x80) {
      if (utf8_) {
        if (DecodeUtf8(i, used, final) == Step::Incomplete) break;
      } else {
        // A single-byte locale: the byte's character, if the code page has it.
        wint_t wc = btowc(c);
        if (wc != WEOF) {
          if (auto code = UnicodeToCp437(static_cast<char32_t>(wc))) Char(*code);
        }
      }
    } else if (c == 3) {
      control_ = Control::Interrupt;
      buf_.clear();
      return;
    } else if (c == 26) {
      control_ = Control::Suspend;
    } else if (c == '\r' || c == '\n') {
      Char(key::Enter);
    } else if (c == 0x7F || c == 0x08) {
      Char(key::Backspace);
    } else if (c != 0) {
      Char(c);  // printable characters, Tab and the other control keys
    }
    i += used;
  }
  buf_.erase(0, i);
}

}  // namespace quill
