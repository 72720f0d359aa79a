// Shared helpers of the toolchain tests: sample sources of every kind, byte
// helpers, and running the quillmark binary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring::test {

inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Sample sources, one per kind. Screens name the images "a.img" and "b.img".
extern const char* const kMenuSource;
extern const char* const kQuizSource;
extern const char* const kTestSource;
extern const char* const kHelpSource;
extern const char* const kHyperSource;
extern const char* const kScreensSource;

// Two distinct 4000-byte screen images.
Bytes ImageA();
Bytes ImageB();

// Builds a sample source; the screen images come from ImageA and ImageB.
Bytes BuildSample(const char* source);

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};
// Runs the quillmark binary with `args` (already quoted for the shell) in
// `cwd`.
CliResult RunQuillmark(const std::string& args, const std::filesystem::path& cwd);

// The files of a directory, by name.
std::vector<std::string> FilesIn(const std::filesystem::path& dir);

}  // namespace quill::authoring::test
