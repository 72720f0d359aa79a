// Reading lesson files: the run-time input/output error, the byte-stream
// handle and the text handle, and the case-insensitive lookup of a lesson
// file by the name a script uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// Error numbers of the run-time input/output error.
namespace ioerr {
constexpr int FileNotFound = 2;
constexpr int AccessDenied = 5;
constexpr int ReadPastEnd = 100;
constexpr int FileNotOpen = 103;
}  // namespace ioerr

// A failed read, seek or open of a lesson file. It unwinds to main, which
// gives the terminal back and reports "Runtime error N" with exit status N.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int code, const std::string& detail = {});
  int code() const { return code_; }

 private:
  int code_;
};

// Finds `name` in `dir`: an exact match first, else the one entry whose name
// matches blind to case (DOS names). Only the name part is used; the result
// is the path of an existing regular file.
std::optional<std::filesystem::path> FindLessonFile(const std::filesystem::path& dir,
                                                    std::string_view name);

// A byte-stream handle (record size 1). Every read and seek is checked: a
// read or a seek past the end raises ReadPastEnd, any use while closed
// FileNotOpen. Lesson files are only ever read.
class ByteFile {
 public:
  void Open(const std::filesystem::path& path);  // raises FileNotFound, AccessDenied
  void Close();
  bool IsOpen() const { return open_; }
  const std::filesystem::path& Path() const { return path_; }

  uint8_t ReadByte() {
    if (open_ && pos_ < data_.size()) [[likely]]
      return data_[pos_++];
    ReadByteFailed();
  }
  // The bytes from the position up to the next `byte`, or to the end when
  // there is none; the position moves onto that byte, which stays unread.
  // The bytes stay valid until the handle is closed or opened again.
  std::span<const uint8_t> ReadUntil(uint8_t byte);
  void Read(uint8_t* dst, size_t n);
  std::vector<uint8_t> Read(size_t n);
  int16_t ReadInt16();  // little-endian
  int32_t ReadInt32();  // little-endian
  void Seek(int64_t offset);
  int64_t Position() const;
  int64_t Size() const;
  bool AtEnd() const;

 private:
  void CheckOpen() const;
  // Raises the error of a ReadByte that cannot read: FileNotOpen or
  // ReadPastEnd.
  [[noreturn]] void ReadByteFailed() const;
  std::filesystem::path path_;
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  bool open_ = false;
};

// Reads the first four bytes of a file as a kind signature: the byte 3 and
// three letters. Gives "" when the first byte is not 3. Raises ReadPastEnd
// for a file shorter than four bytes.
std::string ReadKindSignature(const std::filesystem::path& path);

// A text chapter handle. CR LF, LF and CR all end a line; a byte 26 ends the
// text.
class TextFile {
 public:
  void Open(const std::filesystem::path& path);  // raises FileNotFound, AccessDenied
  void Close();
  bool IsOpen() const { return open_; }
  // True once every line has been read.
  bool AtEnd() const;
  // The next line, without its line end; longer lines keep their first
  // maxLength characters and the rest of the line is skipped. At the end of
  // the text gives "".
  std::string ReadLine(size_t maxLength);
  // The same into `line`, reusing its storage: no allocation per line.
  void ReadLine(size_t maxLength, std::string& line);

 private:
  // The first `byte` at or after pos_, end_ when there is none.
  size_t Find(uint8_t byte) const;

  static constexpr size_t kUnknown = static_cast<size_t>(-1);
  std::filesystem::path path_;
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  size_t end_ = 0;
  // Where the next CR and the next LF are, once searched for; each stays
  // good until reading passes it, so every byte is searched at most once
  // for each, whatever mix of line ends the file has.
  size_t nextCr_ = kUnknown;
  size_t nextLf_ = kUnknown;
  bool open_ = false;
};

}  // namespace quill
