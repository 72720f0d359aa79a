// The snapshots of a headless run (its JSON Lines), read back as the cells
// of the text screen they show, for pictures and library screens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

constexpr int kCols = 80;
constexpr int kRows = 25;

// 80 x 25 cells, row by row from the top left: a code page 437 character
// and a PC attribute byte each.
struct ScreenCells {
  std::array<uint8_t, kCols * kRows> ch{};
  std::array<uint8_t, kCols * kRows> attr{};
  uint8_t Ch(int col, int row) const { return ch[(row - 1) * kCols + (col - 1)]; }
  uint8_t Attr(int col, int row) const { return attr[(row - 1) * kCols + (col - 1)]; }
};

struct Snapshot {
  std::string label;
  int64_t t = 0;  // virtual milliseconds
  size_t line = 0;  // of the run file
  ScreenCells cells;
};

// Every "snap" event of a run, in order; the other events are passed over.
// A line that is not JSON, or a snap whose rows are not 80 cells of glyphs
// and attributes, is refused with the file and line.
std::vector<Snapshot> ReadSnapshots(const Bytes& data, const std::string& fileName);

// The first snapshot labelled `label`; refused, naming the labels there are,
// when none is.
const Snapshot& SnapshotLabelled(const std::vector<Snapshot>& snaps, const std::string& label,
                                 const std::string& fileName);

// The 4000 bytes of a library screen: character and attribute of each cell.
Bytes ScreenImage(const ScreenCells& cells);

}  // namespace quill::authoring
