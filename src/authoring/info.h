// A readable summary of any lesson file.
#pragma once

#include <string>

#include "authoring/binary.h"

namespace quill::authoring {

// The kind and the contents of the file, as text (UTF-8).
std::string DescribeLessonFile(const Bytes& data, const std::string& fileName);

}  // namespace quill::authoring
