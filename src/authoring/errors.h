// Errors of the authoring toolchain: every refusal names the file and where
// in it (a line or a byte offset) and what is wrong.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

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
  // Several refusals of one file, in line order: what() and where() are the
  // first one's.
  AuthoringError(const std::string& text, std::vector<Finding> all)
      : std::runtime_error(text), where_(all.front()), all_(std::move(all)) {}
  const Finding& where() const { return where_; }
  std::vector<Finding> all() const { return all_.empty() ? std::vector<Finding>{where_} : all_; }

 private:
  Finding where_;
  std::vector<Finding> all_;
};

// The refusals of one file, gathered so that all of them are reported, in
// line order, not only the first.
class Refusals {
 public:
  explicit Refusals(std::string file) : file_(std::move(file)) {}
  void At(size_t line, const std::string& message) { found_.push_back({file_, line, true, message}); }
  // Runs `f`; its refusal is kept, and false returned.
  template <typename F>
  bool Keep(F&& f) {
    try {
      f();
      return true;
    } catch (const AuthoringError& e) {
      for (const Finding& x : e.all()) found_.push_back(x);
      return false;
    }
  }
  // Throws them all, if there are any.
  void ThrowIfAny();

 private:
  std::string file_;
  std::vector<Finding> found_;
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
