// The inner loop of the compiled line reader: it goes through a line's
// bytes in blocks of fixed size that the compiler turns into vector
// instructions, looking at each byte once.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "files/line_codec.h"

namespace quill {

namespace scan {
constexpr size_t kBlock = 32;
}

// What a compiled line holds beyond its characters: a hard space anywhere,
// and the byte behind its last "#" (its end mark), gathered part by part
// as the line is read.
struct CompiledLineMarks {
  static constexpr int kNoHash = -2;   // no "#" yet
  static constexpr int kPending = -1;  // the last byte so far was the last "#"
  bool hardSpace = false;
  int afterHash = kNoHash;  // the unshifted byte behind the last "#"
};

namespace scan {
// One block of stored bytes, of which the first `valid` count: unshifted
// into chars, a hard space as a blank; whether those hold a hard space or
// a "#". Bytes past `valid` are read but count for nothing.
// kCounts + kBlock - valid is a block of `valid` ones, then zeros.
inline constexpr auto kCounts = [] {
  std::array<uint8_t, 2 * kBlock> counts{};
  for (size_t k = 0; k < kBlock; ++k) counts[k] = 1;
  return counts;
}();

inline void CompiledBlock(const uint8_t* in, size_t valid, uint8_t (&chars)[kBlock], bool& hard,
                          bool& hash) {
  const uint8_t* counts = kCounts.data() + kBlock - valid;
  uint8_t hasHard = 0, hasHash = 0;
  for (size_t k = 0; k < kBlock; ++k) {
    const uint8_t c = UnshiftByte(in[k]);
    hasHard |= counts[k] & (c == HardSpace);
    hasHash |= counts[k] & (c == '#');
    chars[k] = c == HardSpace ? ' ' : c;
  }
  hard = hasHard != 0;
  hash = hasHash != 0;
}

// One pass over stored[from..to), block by block: a hard space among them
// sets `hard`; the start of the last block that holds a "#" goes into
// `hashAt`. With Write, the characters go into out. `avail` bytes from
// stored on can be read; a last block that would read past them is read
// from a padded copy.
template <bool Write>
inline void CompiledPass(const uint8_t* stored, size_t avail, size_t from, size_t to, char* out,
                         bool& hard, size_t& hashAt) {
  // Writing through a local block keeps the compiler from fearing that out
  // overlaps stored.
  uint8_t chars[kBlock], padded[kBlock];
  for (size_t i = from; i < to; i += kBlock) {
    const size_t n = std::min(kBlock, to - i);
    const uint8_t* in = stored + i;
    if (i + kBlock > avail) {
      std::memcpy(padded, in, n);
      in = padded;
    }
    bool blockHard, blockHash;
    CompiledBlock(in, n, chars, blockHard, blockHash);
    if constexpr (Write) std::memcpy(out + i, chars, n);
    hard |= blockHard;
    if (blockHash) hashAt = i;
  }
}
}  // namespace scan

// Takes in n stored bytes of a compiled line (its end byte not among them),
// `avail` >= n bytes being readable from stored on: the first `keep` are
// unshifted into out, a hard space as a blank; all n count for the marks.
// Each byte is looked at once, and the block that holds the last "#" once
// more.
inline void TakeCompiledPart(const uint8_t* stored, size_t n, size_t avail, char* out, size_t keep,
                             CompiledLineMarks& marks) {
  if (n == 0) return;
  if (marks.afterHash == CompiledLineMarks::kPending) marks.afterHash = UnshiftByte(stored[0]);
  constexpr size_t kNone = static_cast<size_t>(-1);
  bool hard = false;
  size_t hashAt = kNone;
  scan::CompiledPass<true>(stored, avail, 0, keep, out, hard, hashAt);
  // The rest of an over-long line is only looked at.
  scan::CompiledPass<false>(stored, avail, keep, n, out, hard, hashAt);
  marks.hardSpace |= hard;
  if (hashAt == kNone) return;
  size_t last = std::min(hashAt + scan::kBlock, n);
  while (stored[last - 1] != ShiftByte('#')) --last;
  marks.afterHash = last < n ? UnshiftByte(stored[last]) : CompiledLineMarks::kPending;
}

}  // namespace quill
