// The screen library (kind "SCR"): 4000-byte units, unit 0 the header with
// the names, unit k screen k as 2000 character-and-attribute cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/block.h"

namespace quill {

constexpr size_t kScreenUnit = 4000;
constexpr int kScreenMaxNames = 100;  // what the player's name list holds

struct LibraryScreen {
  std::string name;  // up to 20
  Bytes image;       // 4000 bytes
};

struct ScreenLibraryData {
  std::vector<LibraryScreen> screens;
};

// The names from the reader's position (behind the signature): the count,
// then each name. More than kScreenMaxNames names is BadBlock.
std::vector<std::string> ReadScreenNames(BlockReader& r);
// Screen k (1 or more): unit k of the file. A unit that does not lie whole
// inside the file raises ReadPastEnd; `name`, when given, names it there.
Bytes ReadLibraryScreen(BlockReader& r, int k, const std::string& name);
// A whole library: the signature, the names, every screen.
ScreenLibraryData ReadScreenLibrary(BlockReader& r);
// Unit 0's remainder is written as zeros.
Bytes ScreenLibraryBytes(const ScreenLibraryData& lib);

}  // namespace quill
