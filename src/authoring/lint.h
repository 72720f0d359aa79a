// Checking a whole lesson: every chapter, menu, quiz, test, help, hypertext
// and screen-library reference from the first chapter on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/diagnostic.h"

namespace quill::authoring {

// Every finding of the lesson, each chapter's in line order.
std::vector<Finding> LintLesson(const std::filesystem::path& dir);

}  // namespace quill::authoring
