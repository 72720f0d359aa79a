// The chapter menu data: a ".MNU" file, or a block inside a compiled chapter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

constexpr int kMenuMaxItems = 9;

struct MenuItem {
  std::string caption;  // up to 30 characters
  std::string chapter;  // up to 12 characters
};

struct MenuData {
  std::string title;               // up to 40
  std::string heading1, heading2;  // up to 40 each
  uint8_t titleFg = 15, titleBg = 1, pageBg = 1;
  uint8_t highlightFg = 15, highlightBg = 4, itemFg = 14, boxBg = 1, frameFg = 11;
  uint8_t frameStyle = 2;
  std::vector<MenuItem> items;
};

// The block from the reader's position (the file without its signature).
MenuData ReadMenuBlock(BlockReader& r);
void WriteMenuBlock(BlockWriter& w, const MenuData& m);
// A whole ".MNU" file.
MenuData ReadMenuFile(const Bytes& data, const std::string& fileName);
Bytes MenuFileBytes(const MenuData& m);

}  // namespace quill::authoring
