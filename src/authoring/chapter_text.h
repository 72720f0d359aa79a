// A text chapter read line by line as it streams by, with the player's text
// reader's rules (CR LF, LF or CR end a line, a byte 26 ends the text, a
// final line end starts no further line), from memory or from a file. What
// is kept of a line is bounded: a line too long to compile is only counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

// Bytes read from their start, again whenever asked.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to `size` bytes into `buf`; 0 at the end.
  virtual size_t Read(uint8_t* buf, size_t size) = 0;
  // Back to the first byte.
  virtual void Rewind() = 0;
};

class MemoryTextSource : public TextSource {
 public:
  explicit MemoryTextSource(const Bytes& data) : data_(data) {}
  size_t Read(uint8_t* buf, size_t size) override;
  void Rewind() override { pos_ = 0; }

 private:
  const Bytes& data_;
  size_t pos_ = 0;
};

// A regular file, opened once (a FIFO or a device is refused).
class FileTextSource : public TextSource {
 public:
  explicit FileTextSource(const std::filesystem::path& path);
  ~FileTextSource() override;
  FileTextSource(const FileTextSource&) = delete;
  FileTextSource& operator=(const FileTextSource&) = delete;
  size_t Read(uint8_t* buf, size_t size) override;
  void Rewind() override;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

struct ChapterTextLine {
  std::string text;      // in code page 437; empty when too long
  size_t number = 0;     // 1-based
  size_t length = 0;     // in characters
  bool tooLong = false;  // more than `limit` characters
};

class ChapterLineReader {
 public:
  // Starts at the source's first byte. Lines of more than `limit`
  // characters are counted, not kept. With `utf8` the source is UTF-8 (a
  // byte-order mark at its start is skipped) and each kept line is
  // converted to code page 437; a character the code page lacks is an error
  // naming the line.
  ChapterLineReader(TextSource& source, std::string fileName, bool utf8, size_t limit);
  // The next line; false at the end of the text.
  bool Next(ChapterTextLine& line);

 private:
  int Byte();  // the next byte, or -1 at the end of the text
  TextSource& source_;
  std::string fileName_;
  bool utf8_;
  size_t limit_;
  std::vector<uint8_t> buf_;
  size_t have_ = 0, pos_ = 0;
  bool ended_ = false, started_ = false;
  size_t number_ = 0;
  std::vector<int> back_;  // bytes given back, the next one last
};

}  // namespace quill::authoring
