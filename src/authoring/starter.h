// `quillmark new`: a small lesson of our own, with the sources of all its
// typed files, for an author to start from.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

struct StarterFile {
  std::string name;
  Bytes data;
};

// The files of the starter lesson as written: text chapters, YAML sources
// and the one screen image (the typed files are built from the sources).
std::vector<StarterFile> StarterSources();

// Writes the starter lesson into `dir` (a new folder, or an empty one) and
// builds every typed file from its source. Returns the names written, in
// order. Refuses a folder that holds anything.
std::vector<std::filesystem::path> WriteStarterLesson(const std::filesystem::path& dir);

}  // namespace quill::authoring
