/*
 * Builds errors that carry their place twice: as text in what() and as fields in where(). The Fail
 * functions know the parts and pass a Finding along, while the one-string constructor has to
 * recover them from the message.
 */
#include "authoring/errors.h"

#include <algorithm>

namespace quill::authoring {

AuthoringError::AuthoringError(const std::string& message) : std::runtime_error(message) {
  const size_t colon = message.find(": ");
  if (colon == std::string::npos) {
    where_.message = message;
    return;
  }
  where_.file = message.substr(0, colon);
  where_.message = message.substr(colon + 2);
  // "FILE:LINE"
  const size_t at = where_.file.rfind(':');
  // Only digits up to the end count as a line, so "a.txt:12" is split but "a:b" stays a file name.
  if (at != std::string::npos && at + 1 < where_.file.size() &&
      where_.file.find_first_not_of("0123456789", at + 1) == std::string::npos) {
    where_.line = std::stoul(where_.file.substr(at + 1));
    where_.file.resize(at);
  }
}

void Refusals::ThrowIfAny() {
  if (found_.empty()) return;
  std::stable_sort(found_.begin(), found_.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
  const Finding& first = found_.front();
  const std::string text = first.file + (first.line > 0 ? ":" + std::to_string(first.line) : std::string()) + ": " +
                           first.message;
  throw AuthoringError(text, found_);
}

void FailAtLine(const std::string& file, size_t line, const std::string& message, size_t column) {
  throw AuthoringError(file + ":" + std::to_string(line) + ": " + message, Finding{file, line, true, message, column});
}

void FailAtOffset(const std::string& file, size_t offset, const std::string& message) {
  const std::string text = "offset " + std::to_string(offset) + ": " + message;
  throw AuthoringError(file + ": " + text, Finding{file, 0, true, text});
}

void FailInFile(const std::string& file, const std::string& message) {
  throw AuthoringError(file + ": " + message, Finding{file, 0, true, message});
}

}  // namespace quill::authoring
