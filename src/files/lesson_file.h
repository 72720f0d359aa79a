// Reading lesson files: the run-time input/output error, the byte-stream
// handle and the text handle, and the case-insensitive lookup of a lesson
// file by the name a script uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The lesson folder, listed once, for the player's many lookups: a name is
// found blind to case in constant time, with FindLessonFile's choice (the
// exact name first, else the first match in name order). A name the listing
// does not have (or that has gone from disk) is looked for again on disk
// before it counts as missing, so a file added during the lesson is found.
class LessonFolder {
 public:
  std::optional<std::filesystem::path> Find(const std::filesystem::path& dir, std::string_view name);

 private:
  void List(const std::filesystem::path& dir);
  bool Changed() const;
  std::optional<std::filesystem::path> Lookup(std::string_view part) const;

  bool listed_ = false;
  std::filesystem::path dir_;
  // The folder's identity and modification time when it was listed.
  uint64_t dev_ = 0, ino_ = 0;
  int64_t mtimeNs_ = -1;
  // Names folded to lower case (ASCII, as DOS did) -> the entries with that
  // name, in name order.
  std::unordered_map<std::string, std::vector<std::string>> names_;
};

// A byte-stream handle (record size 1). Every read and seek is checked: a
// read or a seek past the end raises ReadPastEnd, any use while closed
// FileNotOpen. Lesson files are only ever read.
//
// The file is read through a buffer of `bufferSize` bytes, in the order the
// lesson reads it, so the memory a handle takes does not grow with the size
// of its file. The size is the file's size when it was opened; a file that
// shrinks while it is read fails the read that finds it shorter.
class ByteFile {
 public:
  static constexpr size_t kDefaultBuffer = 64 * 1024;
  explicit ByteFile(size_t bufferSize = kDefaultBuffer);
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  void Open(const std::filesystem::path& path);  // raises FileNotFound, AccessDenied
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::filesystem::path& Path() const { return path_; }

  uint8_t ReadByte() {
    if (pos_ - bufStart_ < bufLen_) [[likely]]
      return buf_[pos_++ - bufStart_];
    return ReadByteSlow();
  }
  // The bytes from the position on that the buffer holds, reading the next
  // part of the file when it holds none: empty only at the end of the file.
  // Valid until the next call on the handle other than Advance.
  std::span<const uint8_t> Peek() {
    if (pos_ - bufStart_ < bufLen_) [[likely]]
      return {buf_.data() + (pos_ - bufStart_), static_cast<size_t>(bufLen_ - (pos_ - bufStart_))};
    return PeekSlow();
  }
  // Moves the position on by `n` of the bytes Peek gave.
  void Advance(size_t n) { pos_ += n; }
  // The bytes from the position up to the next `byte`, or to the end when
  // there is none; the position moves onto that byte, which stays unread.
  // Valid until the next call on the handle.
  std::span<const uint8_t> ReadUntil(uint8_t byte);
  void Read(uint8_t* dst, size_t n);
  std::vector<uint8_t> Read(size_t n);
  int16_t ReadInt16();  // little-endian
  int32_t ReadInt32();  // little-endian
  void Seek(int64_t offset);
  int64_t Position() const {
    if (fd_ < 0) [[unlikely]]
      CheckOpen();
    return static_cast<int64_t>(pos_);
  }
  int64_t Size() const;
  bool AtEnd() const;
  // Where the file's data resumes at or after `offset`: beyond a hole of a
  // sparse file (which reads as zeros), else `offset` itself.
  int64_t DataFrom(int64_t offset) const;

 private:
  void CheckOpen() const;
  uint8_t ReadByteSlow();
  std::span<const uint8_t> PeekSlow();
  // Reads the part of the file from pos_ into the buffer.
  void Fill();
  std::filesystem::path path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
  // The buffer holds bufLen_ bytes of the file from offset bufStart_.
  std::vector<uint8_t> buf_;
  uint64_t bufStart_ = 0;
  uint64_t bufLen_ = 0;
  // ReadUntil's bytes when they run past the end of the buffer.
  std::vector<uint8_t> run_;
};

// Reads the first four bytes of a file as a kind signature: the byte 3 and
// three letters. Gives "" when the first byte is not 3. Raises ReadPastEnd
// for a file shorter than four bytes.
std::string ReadKindSignature(const std::filesystem::path& path);

// The DOS end-of-file mark: a byte 26 ends a text chapter.
constexpr uint8_t kEndOfText = 26;

// A text chapter handle. CR LF, LF and CR all end a line; a byte 26 ends the
// text. Read through a buffer, as ByteFile is.
class TextFile {
 public:
  explicit TextFile(size_t bufferSize = ByteFile::kDefaultBuffer) : file_(bufferSize) {}

  void Open(const std::filesystem::path& path);  // raises FileNotFound, AccessDenied
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  // True once every line has been read.
  bool AtEnd() {
    if (ended_) return true;
    const std::span<const uint8_t> part = file_.Peek();
    // Nothing after a byte 26 is text.
    ended_ = part.empty() || part[0] == kEndOfText;
    return ended_;
  }
  // The next line, without its line end; longer lines keep their first
  // maxLength characters and the rest of the line is skipped. At the end of
  // the text gives "".
  std::string ReadLine(size_t maxLength);
  // The same into `line`, reusing its storage: no allocation per line.
  void ReadLine(size_t maxLength, std::string& line);
  // Called between the steps (one buffer each) in which the rest of an
  // over-long line is skipped, so that a reader can be stopped while a line
  // of many gigabytes goes by; it may throw to end the read.
  void OnSkipStep(std::function<void()> step) { skipStep_ = std::move(step); }
  // Where the next line starts, and going back (or on) to such a place.
  int64_t Position() const { return file_.Position(); }
  void Seek(int64_t offset);

 private:
  // Where the next CR, LF or byte 26 lies, once searched for in the
  // buffered part of the file: each stays good until reading passes it (or,
  // when there is none, until the buffer moves on), so every byte is
  // searched at most once for each, whatever mix of line ends the file has.
  struct NextByte {
    bool found = false;
    uint64_t at = 0;  // the byte's offset, or where the search stopped
  };
  static uint64_t NextOf(uint8_t byte, NextByte& next, const uint8_t* data, uint64_t pos, uint64_t end);
  void ForgetSearches() { nextCr_ = nextLf_ = nextEnd_ = NextByte{}; }

  ByteFile file_;
  NextByte nextCr_, nextLf_, nextEnd_;
  // A byte 26 has been reached: the text is over.
  bool ended_ = false;
  std::function<void()> skipStep_;
};

}  // namespace quill
