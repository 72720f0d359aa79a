// Errors of the authoring toolchain: every refusal names the file and where
// in it (a line or a byte offset) and what is wrong.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "files/block.h"

namespace quill::authoring {

class AuthoringError : public std::runtime_error {
 public:
  explicit AuthoringError(const std::string& message) : std::runtime_error(message) {}
};

// Runs a reader of the files layer: its refusals (a malformed block, a file
// that ends early) become AuthoringErrors with the same message, which names
// the file and the offset.
template <typename F>
decltype(auto) Friendly(F&& read) {
  try {
    return read();
  } catch (const BadBlock& e) {
    throw AuthoringError(e.what());
  } catch (const RuntimeError& e) {
    throw AuthoringError(e.what());
  }
}

// "FILE:LINE: message"
[[noreturn]] void FailAtLine(const std::string& file, size_t line, const std::string& message);
// "FILE: offset N: message"
[[noreturn]] void FailAtOffset(const std::string& file, size_t offset, const std::string& message);
// "FILE: message"
[[noreturn]] void FailInFile(const std::string& file, const std::string& message);

}  // namespace quill::authoring
