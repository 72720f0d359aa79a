// The web page's key names to KeyCodes (the page's text input brings the
// characters; these are the keys that type none).
#include "hosts/web/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "toolkit/toolkit.h"

namespace quill {
namespace {

TEST(WebKeys, NamesModifiersAndKeysThatTypeText) {
  using namespace web_mod;
  struct Case {
    std::string name;
    unsigned mods;
    std::optional<int> code;
  } cases[] = {
      {"Enter", 0, key::Enter},
      {"Escape", 0, key::Esc},
      {"Backspace", 0, key::Backspace},
      {"Tab", 0, key::Tab},
      {"Tab", Shift, 15 + 128},
      {"ArrowUp", 0, key::Up},
      {"ArrowDown", Shift, key::Down},
      {"ArrowLeft", 0, key::Left},
      {"ArrowRight", 0, key::Right},
      {"Home", 0, key::Home},
      {"End", 0, key::End},
      {"PageUp", 0, key::PgUp},
      {"PageDown", 0, key::PgDn},
      {"Insert", 0, key::Ins},
      {"Delete", 0, key::Del},
      {"F1", 0, key::F1},
      {"F10", 0, key::F10},
      {"F11", 0, std::nullopt},
      {"F0", 0, std::nullopt},
      {"Fx", 0, std::nullopt},
      {"a", Ctrl, 1},
      {"Z", Ctrl | Shift, 26},
      {"c", Ctrl, 3},
      // AltGr arrives as Ctrl and Alt: it types a character, which comes
      // as text.
      {"q", Ctrl | Alt, std::nullopt},
      {"1", Ctrl, std::nullopt},
      // Keys that type text, and keys a KeyCode cannot name.
      {"a", 0, std::nullopt},
      {" ", 0, std::nullopt},
      {"é", 0, std::nullopt},
      {"Dead", 0, std::nullopt},
      {"Shift", Shift, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " mods " + std::to_string(c.mods));
    const auto got = KeyCodeOfWebKey(c.name, c.mods);
    ASSERT_EQ(got.has_value(), c.code.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.code);
    }
  }
}

}  // namespace
}  // namespace quill
