// Checking a whole lesson: every chapter, menu, quiz, test, help, hypertext
// and screen-library reference from the first chapter on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quill::authoring {

struct Finding {
  std::string file;  // as named in the lesson directory
  size_t line = 0;   // 0: the file as a whole
  bool error = true;
  std::string message;
};

std::vector<Finding> LintLesson(const std::filesystem::path& dir);
// "FILE:LINE: error: message" (or "FILE: warning: message").
std::string FormatFinding(const Finding& f);

}  // namespace quill::authoring
