// Checked reading and writing of the fields of the typed lesson files (menu,
// quiz, test, help and hypertext, screen library) and of the blocks that a
// compiled chapter embeds. The player reads from its DataFile at the file's
// position; the toolchain reads the same fields from bytes in memory.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/lesson_file.h"

namespace quill {

using Bytes = std::vector<uint8_t>;

// Kind signatures (the three letters after the length byte 3).
namespace kind {
inline constexpr std::string_view Chapter = "CHP";
inline constexpr std::string_view Menu = "MNU";
inline constexpr std::string_view Quiz = "QIZ";
inline constexpr std::string_view Test = "TST";
inline constexpr std::string_view Screens = "SCR";
inline constexpr std::string_view Help = "HLP";
inline constexpr std::string_view Hyper = "HYP";
}  // namespace kind

// A field whose value the format does not allow: a count beyond its limit, a
// length byte above its field, a wrong kind signature. The player answers it
// with ReportBadFormat. The message names the offset of the field (and the
// file, when the reader was given a name).
class BadBlock : public std::runtime_error {
 public:
  BadBlock(int64_t offset, const std::string& message)
      : std::runtime_error(message), offset_(offset) {}
  int64_t offset() const { return offset_; }

 private:
  int64_t offset_;
};

// Reads fields one after another. A field that the data ends inside raises
// RuntimeError ReadPastEnd (the player stops, as for every short read); a
// value out of range raises BadBlock. Over a ByteFile the file's position
// moves with the reader, so after a block the file stands right behind it.
class BlockReader {
 public:
  // Reads `file` from its current position.
  explicit BlockReader(ByteFile& file, std::string name = {});
  // Reads `data` (which must outlive the reader) from `start`.
  BlockReader(std::span<const uint8_t> data, std::string name = {}, size_t start = 0);

  int64_t Pos() const;
  int64_t Size() const;
  int64_t Left() const { return Size() - Pos(); }
  bool AtEnd() const { return Left() <= 0; }
  // A position past the end raises ReadPastEnd.
  void Seek(int64_t pos);
  const std::string& Name() const { return name_; }

  uint8_t Byte(std::string_view what);
  int16_t Int16(std::string_view what);
  int32_t Int32(std::string_view what);
  Bytes Raw(size_t n, std::string_view what);
  // A CountedString(n): a length byte and n character bytes, of which only as
  // many as the length byte says count. A length above n is BadBlock.
  std::string Counted(size_t n, std::string_view what);
  // The bytes up to the next `byte`, of which at most `keep` are put in out;
  // the position moves past that byte. False, with the position at the end,
  // when the data ends first. However long the run, only `keep` bytes are
  // held.
  bool ReadThrough(uint8_t byte, std::string& out, size_t keep);
  // The kind signature (the byte 3 and three letters) at the position;
  // BadBlock naming `what` when it is another.
  void Signature(std::string_view kind, std::string_view what);

  // Raises BadBlock at `offset`.
  [[noreturn]] void Fail(int64_t offset, const std::string& message) const;
  // Raises ReadPastEnd at `offset`.
  [[noreturn]] void FailShort(int64_t offset, const std::string& message) const;

 private:
  void Need(size_t n, std::string_view what) const;
  std::string Where(int64_t offset) const;
  ByteFile* file_ = nullptr;
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  std::string name_;
};

class BlockWriter {
 public:
  void Byte(uint8_t b) { out_.push_back(b); }
  void Int16(int16_t v);
  void Int32(int32_t v);
  void Raw(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Raw(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  // A CountedString(n), its filler written as zero bytes. The caller has
  // checked the length; a longer text is a program error (std::logic_error).
  void Counted(std::string_view s, size_t n);
  void Signature(std::string_view kind);  // the byte 3 and three letters
  void PutInt32At(size_t pos, int32_t v);
  size_t Size() const { return out_.size(); }
  Bytes& Out() { return out_; }

 private:
  Bytes out_;
};

// The kind of a typed lesson file: the three letters after the byte 3, or ""
// when the data does not start with a signature.
std::string SignatureOf(std::span<const uint8_t> data);

}  // namespace quill
