// Decompiling a chapter: the compiled form back to a text chapter, with each
// embedded data block written as its own typed file beside it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

struct OutputFile {
  std::filesystem::path path;
  Bytes data;
};

struct DecompileOptions {
  bool utf8 = false;  // write the text chapter in UTF-8
};

// The text chapter and the block files, to be written into `outDir` (the
// text chapter itself as `outName`). Writes nothing.
std::vector<OutputFile> DecompileChapter(const Bytes& data, const std::string& fileName,
                                         const std::filesystem::path& outPath, const DecompileOptions& opt = {});

// Decompiles the chapter file `in` as it streams by (memory holds a line and
// the block files, not the chapter) and writes the text chapter `outPath`
// and its block files, with the checks of WriteOutputs. Returns the files
// written.
std::vector<std::filesystem::path> DecompileChapterFile(const std::filesystem::path& in, const std::string& fileName,
                                                        const std::filesystem::path& outPath,
                                                        const DecompileOptions& opt, bool force);

// Writes a set of outputs all or nothing as far as checks go: an existing
// file that differs is refused unless `force`, an input is never written,
// identical files are left alone. Returns the files actually written.
std::vector<std::filesystem::path> WriteOutputs(const std::vector<OutputFile>& outs,
                                                const std::vector<std::filesystem::path>& inputs, bool force);

}  // namespace quill::authoring
