#include "files/lesson_file.h"

namespace quill {

RuntimeError::RuntimeError(int code, const std::string& detail)
    : std::runtime_error(detail.empty() ? "Runtime error " + std::to_string(code) : detail),
      code_(code) {}

std::optional<std::filesystem::path> FindLessonFile(const std::filesystem::path&,
                                                    std::string_view) {
  return std::nullopt;
}

void ByteFile::Open(const std::filesystem::path& path) {
  path_ = path;
  throw RuntimeError(ioerr::FileNotFound);
}
void ByteFile::Close() { open_ = false; }
void ByteFile::CheckOpen() const {
  if (!open_) throw RuntimeError(ioerr::FileNotOpen);
}
uint8_t ByteFile::ReadByte() {
  CheckOpen();
  return 0;
}
void ByteFile::Read(uint8_t*, size_t) { CheckOpen(); }
std::vector<uint8_t> ByteFile::Read(size_t) {
  CheckOpen();
  return {};
}
int16_t ByteFile::ReadInt16() {
  CheckOpen();
  return 0;
}
int32_t ByteFile::ReadInt32() {
  CheckOpen();
  return 0;
}
void ByteFile::Seek(int64_t) { CheckOpen(); }
int64_t ByteFile::Position() const { return static_cast<int64_t>(pos_); }
int64_t ByteFile::Size() const { return static_cast<int64_t>(data_.size()); }
bool ByteFile::AtEnd() const { return pos_ >= data_.size(); }

std::string ReadKindSignature(const std::filesystem::path&) { return {}; }

void TextFile::Open(const std::filesystem::path& path) {
  path_ = path;
  throw RuntimeError(ioerr::FileNotFound);
}
void TextFile::Close() { open_ = false; }
bool TextFile::AtEnd() const { return pos_ >= end_; }
std::string TextFile::ReadLine(size_t) { return {}; }

}  // namespace quill
