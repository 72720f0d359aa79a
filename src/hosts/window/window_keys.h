// Keys of the window as KeyCodes. Characters come from SDL's text input (so
// the reader's keyboard layout decides them); the keys that type no
// character are mapped here from their SDL key codes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace quill {

// The KeyCode of a key that types no character: Enter, Esc, Backspace,
// Tab, the cursor and function keys (and the keypad's, NumLock off), and
// Ctrl with a letter (1..26). None for keys that type text (they arrive as
// text) and for keys a KeyCode cannot name.
std::optional<uint8_t> KeyCodeOfKey(SDL_Keycode sym, uint16_t mod);

}  // namespace quill
