/*
 * Maps a key press to its KeyCode by testing fixed keys first, then function keys, then those that
 * depend on NumLock or Ctrl; an empty result means no code applies.
 */
#include "hosts/window/window_keys.h"

#include "toolkit/toolkit.h"

namespace quill {

std::optional<uint8_t> KeyCodeOfKey(SDL_Keycode sym, uint16_t mod) {
  const bool numLock = mod & KMOD_NUM;
  switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return key::Enter;
    case SDLK_ESCAPE: return key::Esc;
    case SDLK_BACKSPACE: return key::Backspace;
    // Shift-Tab is the extended key of scan code 15.
    case SDLK_TAB: return (mod & KMOD_SHIFT) ? uint8_t{15 + 128} : key::Tab;
    case SDLK_HOME: return key::Home;
    case SDLK_UP: return key::Up;
    case SDLK_PAGEUP: return key::PgUp;
    case SDLK_LEFT: return key::Left;
    case SDLK_RIGHT: return key::Right;
    case SDLK_END: return key::End;
    case SDLK_DOWN: return key::Down;
    case SDLK_PAGEDOWN: return key::PgDn;
    case SDLK_INSERT: return key::Ins;
    case SDLK_DELETE: return key::Del;
    default: break;
  }
  // Relies on consecutive numbering on both sides: F3 gives key::F1 + 2. F11 and F12 fall through
  // to no code.
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<uint8_t>(key::F1 + (sym - SDLK_F1));
  // With NumLock on these keys type digits and the point, so a code here would deliver one press
  // twice.
  if (!numLock) {
    switch (sym) {
      case SDLK_KP_7: return key::Home;
      case SDLK_KP_8: return key::Up;
      case SDLK_KP_9: return key::PgUp;
      case SDLK_KP_4: return key::Left;
      case SDLK_KP_6: return key::Right;
      case SDLK_KP_1: return key::End;
      case SDLK_KP_2: return key::Down;
      case SDLK_KP_3: return key::PgDn;
      case SDLK_KP_0: return key::Ins;
      case SDLK_KP_PERIOD: return key::Del;
      default: break;
    }
  }
  // Ctrl-C gives 'c' - 'a' + 1 = 3; with Alt also held there is no code.
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && sym >= SDLK_a && sym <= SDLK_z)
    return static_cast<uint8_t>(sym - SDLK_a + 1);
  return std::nullopt;
}

}  // namespace quill
