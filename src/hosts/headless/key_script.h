// The key script of a headless run: one item a line, parsed up front so that
// a bad script is reported before the lesson starts.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/console.h"

namespace quill {

// A key script that cannot be loaded: the message names the line and what is
// wrong.
struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One step of the script. `wait` lines are not items of their own: they make
// the item after them timed (several waits in a row add up).
struct ScriptItem {
  enum class Kind {
    Key,   // a KeyCode pressed (keyboard or mouse)
    Snap,  // a snapshot printed; delivers no key
    End,   // a trailing wait: the script ends at its moment
  };
  Kind kind = Kind::Key;
  uint8_t code = 0;       // Key: the KeyCode
  InputSource source = InputSource::Character;  // Key: typed, extended key or mouse
  bool rightClick = false;  // Key: also counts as a right-button press
  int16_t col = 0, row = 0;  // Key: the cell a left click landed on, 0 when not said
  bool timed = false;     // a wait stands before it
  int64_t waitMs = 0;     // timed: ms after the previous item was taken
  std::string label;      // Snap: "" for a bare snap
  // `choose`: pressed (or snapped) only once the lesson waits for a choice
  // of the reader's (and not before its moment when timed).
  bool atChoice = false;
  int line = 0;           // 1-based script line it came from
  friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

// Parses the whole script (UTF-8). Throws KeyScriptError naming the first bad
// line. A `seed N` line (a recording writes one) is given in `seed`.
std::vector<ScriptItem> ParseKeyScript(std::string_view text, std::optional<uint64_t>* seed = nullptr);

// Reads and parses the script at `path` ("-" for standard input). Throws
// KeyScriptError when it cannot be read or parsed.
std::vector<ScriptItem> LoadKeyScript(const std::string& path, std::optional<uint64_t>* seed = nullptr);

}  // namespace quill
