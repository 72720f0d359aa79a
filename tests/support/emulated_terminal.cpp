/*
 * Wraps a libvterm instance so that tests can query the result of terminal output. Feed pushes
 * bytes through the parser, which updates the cells that At reads and reports mode changes through
 * OnTermProp to SetProp, where they are stored for the getters. UpKey goes the other way and asks
 * the emulator what it would send.
 */
#include "support/emulated_terminal.h"

#include <vterm.h>

namespace quill::test {
namespace {

// Defaults are tested first because a default colour also carries an indexed or RGB value. The
// 1000 keeps RGB results clear of palette indexes: red 1, green 2, blue 3 gives 1000 + 66051 =
// 67051.
int ColourNumber(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return 1000 + (c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);  // an RGB colour
}

int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
  int value = 0;
  // The value is a union, so the property's type decides which member may be read. Other types are
  // accepted and ignored.
  switch (vterm_get_prop_type(prop)) {
    case VTERM_VALUETYPE_BOOL: value = val->boolean; break;
    case VTERM_VALUETYPE_INT: value = val->number; break;
    default: return 1;
  }
  static_cast<EmulatedTerminal*>(user)->SetProp(prop, value);
  return 1;
}

// Filled by position: the fourth slot is libvterm's settermprop.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, OnTermProp, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

EmulatedTerminal::EmulatedTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Without this the screen has no alternate buffer to switch to. The callbacks are set before the
  // reset so that the modes it sets reach SetProp.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

// Frees the screen too, as it belongs to the VTerm.
EmulatedTerminal::~EmulatedTerminal() { vterm_free(vt_); }

void EmulatedTerminal::Feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
  // Answers to queries are not wanted.
  char sink[256];
  while (vterm_output_read(vt_, sink, sizeof sink) > 0) {
  }
}

EmulatedTerminal::Look EmulatedTerminal::At(int row, int col) const {
  VTermScreenCell cell{};
  Look look;
  // A position outside the screen yields the default Look.
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return look;
  look.ch = cell.chars[0] ? cell.chars[0] : U' ';
  look.fg = ColourNumber(cell.fg, true);
  look.bg = ColourNumber(cell.bg, false);
  look.bold = cell.attrs.bold;
  look.blink = cell.attrs.blink;
  look.reverse = cell.attrs.reverse;
  return look;
}

std::string EmulatedTerminal::UpKey() {
  char sink[64];
  // Drops pending output so that the result holds the key's bytes alone. They depend on what was
  // fed: ESC [ A normally, ESC O A in application cursor mode.
  while (vterm_output_read(vt_, sink, sizeof sink) > 0) {
  }
  vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE);
  char buf[64];
  size_t n = vterm_output_read(vt_, buf, sizeof buf);
  return std::string(buf, n);
}

void EmulatedTerminal::SetProp(int prop, int value) {
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: cursorVisible_ = value; break;
    case VTERM_PROP_ALTSCREEN: altScreen_ = value; break;
    case VTERM_PROP_MOUSE: mouse_ = value; break;
    default: break;
  }
}

}  // namespace quill::test
