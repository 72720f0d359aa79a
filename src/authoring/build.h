// Building lesson files from their sources: one YAML source into its typed
// file, or a whole lesson folder (every YAML source, and every compiled
// chapter that stands beside its text form), and telling which built files
// are stale.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

// One file to build: where it comes from, where it goes, what it holds now.
struct BuildItem {
  std::filesystem::path source;
  std::filesystem::path output;
  std::vector<std::filesystem::path> inputs;  // the source and what it names
  // Hands out the output's bytes, in order (a compiled chapter is made as
  // it streams by, never held whole).
  OutputProducer produce;
  bool upToDate = false;  // the output exists and holds exactly those bytes
};

// Builds the YAML source `source` in memory. Without `output` the file is
// named as the player reads it: help topics "$yk.hlp", hypertext topics
// "$yk.hyp", the screen library "SCREENS.SCR"; a menu, a quiz or a test
// (named by the chapter that opens it) the source's name without ".yaml",
// with the kind's extension.
BuildItem BuildSource(const std::filesystem::path& source, std::filesystem::path output = {});

// Every file of the lesson folder `dir` that has a source beside it: each
// YAML source (a ".yaml" or ".yml" file), and each compiled chapter ".bin"
// whose text form ".chp" is there. Two sources of one output are refused.
std::vector<BuildItem> PlanLessonBuild(const std::filesystem::path& dir);

// The line that says what was built: "built OUT from SOURCE".
std::string BuiltLine(const BuildItem& item);

}  // namespace quill::authoring
