#include "hosts/web/web_keys.h"

#include <array>
#include <utility>

#include "toolkit/toolkit.h"

namespace quill {

std::optional<uint8_t> KeyCodeOfWebKey(std::string_view name, unsigned mods) {
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 14> kNamed{{
      {"Enter", key::Enter},       {"Escape", key::Esc},     {"Backspace", key::Backspace},
      {"Home", key::Home},         {"ArrowUp", key::Up},     {"PageUp", key::PgUp},
      {"ArrowLeft", key::Left},    {"ArrowRight", key::Right}, {"End", key::End},
      {"ArrowDown", key::Down},    {"PageDown", key::PgDn},  {"Insert", key::Ins},
      {"Delete", key::Del},        {"Tab", key::Tab},
  }};
  // Shift-Tab is the extended key of scan code 15.
  if (name == "Tab" && (mods & web_mod::Shift)) return uint8_t{15 + 128};
  for (const auto& [n, code] : kNamed)
    if (n == name) return code;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return static_cast<uint8_t>(key::F1 + n - 1);
    return std::nullopt;
  }
  // Ctrl with a letter; with Alt as well it is AltGr on many layouts, which
  // types a character instead.
  if ((mods & web_mod::Ctrl) && !(mods & web_mod::Alt) && name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 1);
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 1);
  }
  return std::nullopt;
}

}  // namespace quill
