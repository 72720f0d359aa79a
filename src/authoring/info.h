// A readable summary of any lesson file.
#pragma once

#include <filesystem>
#include <string>

#include "authoring/binary.h"

namespace quill::authoring {

// The kind and the contents of the file at `path`, as text (UTF-8). The
// file is read through a buffer, in order: memory does not grow with its
// size.
std::string DescribeLessonFile(const std::filesystem::path& path, const std::string& fileName);

}  // namespace quill::authoring
