// The key script of a headless run: one item a line, parsed up front so a bad
// script is reported before the lesson starts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// A key script that cannot be loaded: the message names the line and what is
// wrong.
struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScriptItem {
  enum class Kind { Key, Wait, Snap };
  Kind kind = Kind::Key;
  uint8_t code = 0;     // Key: the KeyCode
  int64_t ms = 0;       // Wait: milliseconds
  std::string label;    // Snap: the label ("" for a bare snap)
  int line = 0;         // 1-based line of the script it came from
  friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

// Parses the whole script. Throws KeyScriptError naming the first bad line.
std::vector<ScriptItem> ParseKeyScript(std::string_view text);

}  // namespace quill
