// Keys of the web page as KeyCodes. Characters come from the page's text
// input (so the reader's keyboard layout and input methods decide them);
// the keys that type no character are mapped here from the browser's key
// names (KeyboardEvent.key).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quill {

// Modifier bits the page sends with a key.
namespace web_mod {
constexpr unsigned Shift = 1;
constexpr unsigned Ctrl = 2;
constexpr unsigned Alt = 4;
constexpr unsigned Meta = 8;
}  // namespace web_mod

// The KeyCode of a key that types no character: Enter, Esc, Backspace,
// Tab, Shift+Tab (143), the cursor and editing keys, F1 to F10 and Ctrl
// with a letter (1..26). None for keys that type text (they arrive as
// text) and for keys a KeyCode cannot name. The keypad's keys come with
// the names of what they do (NumLock off: "Home", "ArrowUp" ...), so they
// need nothing of their own.
std::optional<uint8_t> KeyCodeOfWebKey(std::string_view name, unsigned mods);

}  // namespace quill
