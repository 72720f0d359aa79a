// Bytes as a readable string for test messages: printable ASCII as it is,
// every other byte as \xNN.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quill::test {

inline std::string Escaped(std::string_view bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c < 32 || c >= 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      s += b;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

}  // namespace quill::test
