/*
 * Converts the little-endian integers, counted strings and kind signatures of the lesson formats
 * to and from bytes. A reader runs over a ByteFile or over bytes in memory: when file_ is set,
 * position and reads are the file's own, otherwise pos_ walks data_. Fixed-size reads pass Need
 * first, so a field cut short raises ReadPastEnd with the position unmoved, while a disallowed
 * value raises BadBlock once its bytes are consumed. The writer appends to out_, except for
 * PutInt32At, which overwrites bytes already there.
 */
#include "files/block.h"

#include <algorithm>
#include <cstring>

namespace quill {

BlockReader::BlockReader(ByteFile& file, std::string name) : file_(&file), name_(std::move(name)) {
  // Reports name the file as the lesson folder does, never by its whole path.
  if (name_.empty()) name_ = file.Path().filename().string();
}

BlockReader::BlockReader(std::span<const uint8_t> data, std::string name, size_t start)
    : data_(data), pos_(start), name_(std::move(name)) {
  // A start equal to the size is accepted and gives a reader that is at its end at once.
  if (pos_ > data_.size()) FailShort(static_cast<int64_t>(pos_), "position past the end of the file");
}

int64_t BlockReader::Pos() const { return file_ ? file_->Position() : static_cast<int64_t>(pos_); }

int64_t BlockReader::Size() const { return file_ ? file_->Size() : static_cast<int64_t>(data_.size()); }

void BlockReader::Seek(int64_t pos) {
  if (pos < 0 || pos > Size())
    FailShort(pos, "position past the end of the file (" + std::to_string(Size()) + " bytes)");
  if (file_)
    file_->Seek(pos);
  else
    pos_ = static_cast<size_t>(pos);
}

std::string BlockReader::Where(int64_t offset) const {
  return (name_.empty() ? std::string() : name_ + ": ") + "offset " + std::to_string(offset) + ": ";
}

void BlockReader::Fail(int64_t offset, const std::string& message) const {
  throw BadBlock(offset, Where(offset) + message);
}

void BlockReader::FailShort(int64_t offset, const std::string& message) const {
  throw RuntimeError(ioerr::ReadPastEnd, Where(offset) + message);
}

void BlockReader::Need(size_t n, std::string_view what) const {
  // Compared as signed numbers: a negative remainder taken as unsigned would look huge and pass
  // the check.
  int64_t left = Left();
  if (left < static_cast<int64_t>(n))
    FailShort(Pos(), "the file ends inside " + std::string(what) + " (needs " + std::to_string(n) +
                         " bytes, " + std::to_string(left < 0 ? 0 : left) + " left)");
}

uint8_t BlockReader::Byte(std::string_view what) {
  Need(1, what);
  if (file_) return file_->ReadByte();
  return data_[pos_++];
}

int16_t BlockReader::Int16(std::string_view what) {
  Need(2, what);
  if (file_) return file_->ReadInt16();
  uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return static_cast<int16_t>(v);
}

int32_t BlockReader::Int32(std::string_view what) {
  Need(4, what);
  if (file_) return file_->ReadInt32();
  uint32_t v = 0;
  // Goes from the highest byte down, so 01 02 00 00 gives 0x0201, which is 513.
  for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
  pos_ += 4;
  return static_cast<int32_t>(v);
}

Bytes BlockReader::Raw(size_t n, std::string_view what) {
  Need(n, what);
  if (file_) return file_->Read(n);
  Bytes out(data_.begin() + static_cast<long>(pos_), data_.begin() + static_cast<long>(pos_ + n));
  pos_ += n;
  return out;
}

std::string BlockReader::Counted(size_t n, std::string_view what) {
  int64_t at = Pos();
  // Takes the whole field whatever its text length, so the next field starts n + 1 bytes on: with
  // n = 8 and length byte 3, nine bytes are consumed and three returned.
  Bytes field = Raw(n + 1, what);
  size_t len = field[0];
  if (len > n)
    Fail(at, std::string(what) + ": length byte " + std::to_string(len) + " is more than the field holds (" +
                 std::to_string(n) + ")");
  return std::string(field.begin() + 1, field.begin() + 1 + static_cast<long>(len));
}

bool BlockReader::ReadThrough(uint8_t byte, std::string& out, size_t keep) {
  out.clear();
  for (;;) {
    std::span<const uint8_t> part;
    if (file_) {
      part = file_->Peek();
    } else if (pos_ < data_.size()) {
      part = data_.subspan(pos_);
    }
    if (part.empty()) return false;
    const void* at = std::memchr(part.data(), byte, part.size());
    const size_t n = at ? static_cast<size_t>(static_cast<const uint8_t*>(at) - part.data()) : part.size();
    // The inner min keeps the room left from wrapping below zero: with keep 10 and 8 bytes held, a
    // run of 5 adds 2, and later runs add none.
    out.append(reinterpret_cast<const char*>(part.data()), std::min(n, keep - std::min(keep, out.size())));
    // Counts the bytes passed over, not those kept, plus one for the delimiter when it was found.
    const size_t step = at ? n + 1 : n;
    if (file_)
      file_->Advance(step);
    else
      pos_ += step;
    if (at) return true;
  }
}

void BlockReader::Signature(std::string_view kind, std::string_view what) {
  int64_t at = Pos();
  Bytes sig = Raw(4, "the kind signature");
  // SignatureOf gives "" when the first byte is not 3, so that case fails here too.
  if (SignatureOf(sig) != kind)
    Fail(at, "not a " + std::string(what) + " (no \"" + std::string(kind) + "\" signature)");
}

void BlockWriter::Int16(int16_t v) {
  auto u = static_cast<uint16_t>(v);
  out_.push_back(static_cast<uint8_t>(u & 0xFF));
  out_.push_back(static_cast<uint8_t>(u >> 8));
}

void BlockWriter::Int32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
}

// The four bytes at pos must have been written before, since out_ is not grown here.
void BlockWriter::PutInt32At(size_t pos, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out_[pos + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

void BlockWriter::Counted(std::string_view s, size_t n) {
  if (s.size() > n)
    throw std::logic_error("internal error: text of " + std::to_string(s.size()) + " characters for a field of " +
                           std::to_string(n));
  out_.push_back(static_cast<uint8_t>(s.size()));
  out_.insert(out_.end(), s.begin(), s.end());
  // Fills the field up to n + 1 bytes, the size BlockReader::Counted consumes.
  out_.insert(out_.end(), n - s.size(), 0);
}

void BlockWriter::Signature(std::string_view kind) {
  out_.push_back(3);
  Raw(kind.substr(0, 3));
}

std::string SignatureOf(std::span<const uint8_t> data) {
  if (data.size() < 4 || data[0] != 3) return "";
  return std::string(data.begin() + 1, data.begin() + 4);
}

}  // namespace quill
