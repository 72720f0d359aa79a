// The chapter menu: a ".MNU" file (kind "MNU"), or the same block without
// its signature behind the "#M" line of a compiled chapter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/block.h"

namespace quill {

constexpr int kMenuMaxChapters = 9;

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
  std::vector<MenuItem> items;  // at most kMenuMaxChapters
};

// The block from the reader's position; more than nine items is BadBlock.
MenuData ReadMenuBlock(BlockReader& r);
void WriteMenuBlock(BlockWriter& w, const MenuData& m);
// A whole ".MNU" file: the signature, then the block.
MenuData ReadMenuFile(BlockReader& r);
Bytes MenuFileBytes(const MenuData& m);

}  // namespace quill
