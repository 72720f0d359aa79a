// Checked reading and writing of the binary lesson formats, and the safe
// writing of output files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quill::authoring {

using Bytes = std::vector<uint8_t>;

// Reads fields from a byte buffer. Every read is checked: reading past the
// end or a length byte above its field's capacity throws an AuthoringError
// naming the file and the offset of the field.
class BlockReader {
 public:
  BlockReader(const Bytes& data, std::string fileName, size_t start = 0)
      : data_(data), file_(std::move(fileName)), pos_(start) {}

  size_t Pos() const { return pos_; }
  void Seek(size_t pos);
  size_t Left() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  const std::string& File() const { return file_; }
  const Bytes& Data() const { return data_; }

  uint8_t Byte(std::string_view what);
  int16_t Int16(std::string_view what);
  int32_t Int32(std::string_view what);
  Bytes Raw(size_t n, std::string_view what);
  // A CountedString(n): a length byte and n character bytes, of which only as
  // many as the length byte says count.
  std::string Counted(size_t n, std::string_view what);

  [[noreturn]] void Fail(size_t offset, const std::string& message) const;

 private:
  void Need(size_t n, std::string_view what) const;
  const Bytes& data_;
  std::string file_;
  size_t pos_;
};

class BlockWriter {
 public:
  void Byte(uint8_t b) { out_.push_back(b); }
  void Int16(int16_t v);
  void Int32(int32_t v);
  void Raw(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Raw(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  // A CountedString(n), its filler written as zero bytes. The caller has
  // checked the length; a longer text is a program error.
  void Counted(std::string_view s, size_t n);
  void Signature(std::string_view kind);  // the byte 3 and three letters
  void PutInt32At(size_t pos, int32_t v);
  size_t Size() const { return out_.size(); }
  Bytes& Out() { return out_; }

 private:
  Bytes out_;
};

// The whole file; an AuthoringError when it cannot be read.
Bytes ReadFileBytes(const std::filesystem::path& path);
// The kind of a typed lesson file: the three letters after the byte 3, or ""
// when the data does not start with a signature.
std::string SignatureOf(const Bytes& data);

// A typed file: its signature `kind`, then the block that `readBlock` reads
// (refused, naming `what`, when the signature is another). And back.
template <typename ReadBlock>
auto ReadTypedFile(const Bytes& data, const std::string& fileName, std::string_view kind,
                   std::string_view what, ReadBlock readBlock) {
  BlockReader r(data, fileName);
  if (SignatureOf(data) != kind)
    r.Fail(0, "not a " + std::string(what) + " file (no \"" + std::string(kind) + "\" signature)");
  r.Seek(4);
  return readBlock(r);
}
template <typename Data, typename WriteBlock>
Bytes TypedFileBytes(std::string_view kind, const Data& data, WriteBlock writeBlock) {
  BlockWriter w;
  w.Signature(kind);
  writeBlock(w, data);
  return std::move(w.Out());
}

// Writes `data` to `path` through a temporary file in the same directory that
// is renamed into place, so an output is either whole or not there. Refuses
// to write over any of `inputs`.
void WriteOutputFile(const std::filesystem::path& path, const Bytes& data,
                     const std::vector<std::filesystem::path>& inputs);
void WriteOutputFile(const std::filesystem::path& path, std::string_view text,
                     const std::vector<std::filesystem::path>& inputs);
// Throws when `output` is one of `inputs` (the same file, by any name).
void RefuseInputAsOutput(const std::filesystem::path& output,
                         const std::vector<std::filesystem::path>& inputs);
// A name for messages: the path as given.
std::string DisplayName(const std::filesystem::path& path);

}  // namespace quill::authoring
