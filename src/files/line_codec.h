// The line encoding of compiled chapters and of help and hypertext topics:
// every stored byte is the script character minus TextShift, modulo 256, and
// a line ends at the byte that reads LineEndByte once unshifted.
#pragma once

#include <cstdint>

namespace quill {

constexpr uint8_t TextShift = 42;
constexpr uint8_t LineEndByte = 234;
constexpr uint8_t HardSpace = 156;

constexpr uint8_t ShiftByte(uint8_t ch) { return static_cast<uint8_t>(ch - TextShift); }
constexpr uint8_t UnshiftByte(uint8_t stored) { return static_cast<uint8_t>(stored + TextShift); }

// The compiled chapter header occupies the bytes before this offset.
constexpr int kChapterBodyOffset = 1100;
constexpr int kMaxPageEntries = 150;
constexpr int kMaxQuestion = 9;
constexpr int kMaxAnswers = 6;
constexpr int kMaxLineLength = 120;

}  // namespace quill
