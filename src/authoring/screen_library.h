// The screen library: 4000-byte units, unit 0 the header with the names,
// unit k screen k as 2000 character-and-attribute cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

constexpr size_t kScreenUnit = 4000;
constexpr int kScreenMaxNames = 100;  // what the player reads

struct LibraryScreen {
  std::string name;  // up to 20
  Bytes image;       // 4000 bytes
};

struct ScreenLibraryData {
  std::vector<LibraryScreen> screens;
};

ScreenLibraryData ReadScreenLibrary(const Bytes& data, const std::string& fileName);
// Unit 0's remainder is written as zeros.
Bytes ScreenLibraryBytes(const ScreenLibraryData& lib);

}  // namespace quill::authoring
