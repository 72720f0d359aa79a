// Errors of the authoring toolchain: every refusal names the file and where
// in it (a line or a byte offset) and what is wrong.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "authoring/diagnostic.h"
#include "files/block.h"

namespace quill::authoring {

// what() is "FILE:LINE: message", "FILE: offset N: message" or
// "FILE: message"; where() is the same as a diagnostic.
class AuthoringError : public std::runtime_error {
 public:
  // A message of one of the three forms, taken apart at its first ": ".
  explicit AuthoringError(const std::string& message);
  AuthoringError(const std::string& text, Finding where) : std::runtime_error(text), where_(std::move(where)) {}
  const Finding& where() const { return where_; }

 private:
  Finding where_;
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

// "FILE:LINE: message" (at `column` of the line, when it is known)
[[noreturn]] void FailAtLine(const std::string& file, size_t line, const std::string& message, size_t column = 0);
// "FILE: offset N: message"
[[noreturn]] void FailAtOffset(const std::string& file, size_t offset, const std::string& message);
// "FILE: message"
[[noreturn]] void FailInFile(const std::string& file, const std::string& message);

}  // namespace quill::authoring
