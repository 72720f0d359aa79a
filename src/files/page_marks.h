// Where the page marks of a text chapter lie, so that going back a page
// seeks to its mark instead of reading the chapter again from its start.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quill {

// The exact "%" lines of a text chapter, counted from the start of its
// file as going back a page counts them: the offset just behind each, in
// file order, for the part of the file read so far (up to `scanned`). Every
// line read at the edge of that part is noted; lines read again after going
// back lie within it and change nothing.
//
// Only the marks going back can reach are kept: the page count is 16 bits
// wide, so going back asks for mark 65534 at most, and the index never
// holds more than kMaxMarks offsets (512 KiB) however many "%" lines the
// chapter has.
struct TextPageMarks {
  static constexpr size_t kMaxMarks = 65535;
  std::vector<int64_t> behind;
  int64_t scanned = 0;

  void Clear() {
    behind.clear();
    scanned = 0;
  }
  // Notes the line that began at `start` and ended just before `next`.
  void Note(int64_t start, int64_t next, std::string_view line) {
    if (start != scanned) return;
    if (line == "%" && behind.size() < kMaxMarks) behind.push_back(next);
    scanned = next;
  }
};

}  // namespace quill
