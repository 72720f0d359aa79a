#include "authoring/errors.h"

namespace quill::authoring {

void FailAtLine(const std::string& file, size_t line, const std::string& message) {
  throw AuthoringError(file + ":" + std::to_string(line) + ": " + message);
}

void FailAtOffset(const std::string& file, size_t offset, const std::string& message) {
  throw AuthoringError(file + ": offset " + std::to_string(offset) + ": " + message);
}

void FailInFile(const std::string& file, const std::string& message) {
  throw AuthoringError(file + ": " + message);
}

}  // namespace quill::authoring
