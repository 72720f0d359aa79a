// Turns the bytes a terminal sends into KeyCodes: characters (UTF-8 or the
// locale's single bytes), the escape sequences of cursor and function keys,
// and SGR or X10 mouse reports. Kept apart from the terminal so that it can
// be fed bytes directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/console.h"

namespace quill {

using DecodedInput = InputEvent;

class InputDecoder {
 public:
  // What the byte stream asked for beyond keys.
  enum class Control { None, Interrupt, Suspend };

  explicit InputDecoder(bool utf8) : utf8_(utf8) {}

  // Appends bytes and decodes all complete input. An escape sequence or a
  // UTF-8 character cut off at the end is kept for the next call, unless
  // `final` is set (nothing more came for a while): then a lone ESC is the
  // Esc key and a cut-off character is dropped.
  void Feed(std::string_view bytes, bool final = false);

  // True while bytes of an unfinished sequence are held back.
  bool Pending() const { return !buf_.empty(); }

  // Decoded input in order; the caller takes it out.
  std::vector<DecodedInput>& Out() { return out_; }
  // Ctrl-C or Ctrl-Z seen (as bytes 3 and 26 in raw mode); cleared by taking.
  Control TakeControl() {
    Control c = control_;
    control_ = Control::None;
    return c;
  }
  // Forgets held-back bytes and the last mouse position.
  void Reset() {
    buf_.clear();
    mouseCol_ = mouseRow_ = -1;
  }

 private:
  enum class Step { Done, Incomplete };
  // Decodes the item at the front of buf_ starting at `i`; sets `used`.
  Step DecodeEscape(size_t i, size_t& used, bool final);
  Step DecodeUtf8(size_t i, size_t& used, bool final);
  // A typed character (control keys included) and an extended key.
  void Char(uint8_t code) { out_.push_back({code, InputSource::Character}); }
  void Key(uint8_t code) { out_.push_back({code, InputSource::Key}); }
  void MouseReport(int button, int col, int row, bool press);

  bool utf8_;
  std::string buf_;
  std::vector<DecodedInput> out_;
  Control control_ = Control::None;
  int mouseCol_ = -1;
  int mouseRow_ = -1;
};

}  // namespace quill
