// The editable text sources of the typed lesson files: one YAML document per
// file with a `kind:` field; UTF-8 text in the source, code page 437 in the
// binary.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

struct SideFile {
  std::string name;  // beside the source
  Bytes data;
};

struct UnpackResult {
  std::string yaml;
  std::vector<SideFile> sideFiles;  // screen images
  std::string kindExtension;        // of the binary: ".MNU", ".hlp", ...
  // The source gives back the file's content but not its unused bytes
  // (filler behind strings, the rest of a screen library's first unit...).
  bool fillerDiffers = false;
};

// `stem` names the screen images: stem-01.img, stem-02.img...
UnpackResult UnpackToYaml(const Bytes& data, const std::string& fileName, const std::string& stem);
// The same for a file read through its buffer: only what the file's kind
// holds is kept, not the file.
UnpackResult UnpackToYaml(ByteFile& file, const std::string& fileName, const std::string& stem);

// Loads a side file named in the source; `line` is the source line naming it.
using SideFileLoader = std::function<Bytes(const std::string& name, size_t line)>;

struct BuildResult {
  Bytes bytes;
  std::string kindExtension;
};
BuildResult BuildFromYaml(const std::string& yaml, const std::string& fileName, const SideFileLoader& load);

// Each kind's name in the source and the extension of its file.
std::string KindExtensionOfSignature(const std::string& sig);

}  // namespace quill::authoring
