#include "files/lesson_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace quill {

namespace {

std::string DefaultDetail(int code) {
  switch (code) {
    case ioerr::FileNotFound: return "file not found";
    case ioerr::AccessDenied: return "file access denied";
    case ioerr::ReadPastEnd: return "read past the end of a file";
    case ioerr::FileNotOpen: return "file not open";
    default: return "input/output error";
  }
}

// "NAME: what", the second line of the run-time error report: the lesson
// file by its name in the lesson directory, then what went wrong.
std::string Detail(std::string_view what, const std::filesystem::path& path) {
  if (path.empty()) return std::string(what);
  return path.filename().string() + ": " + std::string(what);
}

std::string PastTheEnd(size_t offset) { return "read past the end at offset " + std::to_string(offset); }

// The error number for a failed open of an existing or missing path.
int OpenErrorCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ioerr::FileNotFound;
    default:
      return ioerr::AccessDenied;
  }
}

// Reads a whole regular file. Lesson files are small and only ever read, so
// holding them in memory makes every later seek and read a bounds check.
// Directories, devices and pipes are refused as access denied: opening them
// must neither hang nor stream without end.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    throw RuntimeError(OpenErrorCode(err), Detail(std::strerror(err), path));
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) throw RuntimeError(ioerr::AccessDenied, Detail(std::strerror(errno), path));
  if (!S_ISREG(st.st_mode)) throw RuntimeError(ioerr::AccessDenied, Detail("not a regular file", path));

  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // A read that fails half-way is a failed read of the file.
      throw RuntimeError(ioerr::ReadPastEnd, Detail(std::strerror(errno), path));
    }
    data.insert(data.end(), buf, buf + n);
  }
  return data;
}

// The name part of a script's file name: drive and directories dropped, DOS
// or POSIX separators alike, so a name never leads out of the lesson folder.
std::string_view NamePart(std::string_view name) {
  size_t cut = name.find_last_of("/\\:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool EqualsBlindToCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool IsRegularFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

RuntimeError::RuntimeError(int code, const std::string& detail)
    : std::runtime_error(detail.empty() ? DefaultDetail(code) : detail), code_(code) {}

std::optional<std::filesystem::path> FindLessonFile(const std::filesystem::path& dir,
                                                    std::string_view name) {
  std::string_view part = NamePart(name);
  if (part.empty() || part == "." || part == "..") return std::nullopt;

  std::filesystem::path exact = dir / std::string(part);
  if (IsRegularFile(exact)) return exact;

  // Blind to case: of several candidates the first in name order wins, so
  // the choice does not depend on the order the directory lists them in.
  std::optional<std::filesystem::path> best;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir.empty() ? std::filesystem::path(".") : dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (!EqualsBlindToCase(entry, part)) continue;
    if (!IsRegularFile(it->path())) continue;
    if (!best || entry < best->filename().string()) best = it->path();
  }
  return best;
}

// --- ByteFile ---------------------------------------------------------------

void ByteFile::Open(const std::filesystem::path& path) {
  Close();
  path_ = path;
  data_ = ReadWholeFile(path);
  pos_ = 0;
  open_ = true;
}

void ByteFile::Close() {
  // Closing a closed handle does nothing: the error paths close freely.
  open_ = false;
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
}

void ByteFile::CheckOpen() const {
  if (!open_) throw RuntimeError(ioerr::FileNotOpen, Detail("file not open", path_));
}

void ByteFile::ReadByteFailed() const {
  CheckOpen();
  throw RuntimeError(ioerr::ReadPastEnd, Detail(PastTheEnd(pos_), path_));
}

std::span<const uint8_t> ByteFile::ReadUntil(uint8_t byte) {
  CheckOpen();
  const size_t start = pos_;
  if (start >= data_.size()) return {};
  const void* at = std::memchr(data_.data() + start, byte, data_.size() - start);
  pos_ = at ? static_cast<size_t>(static_cast<const uint8_t*>(at) - data_.data()) : data_.size();
  return {data_.data() + start, pos_ - start};
}

void ByteFile::Read(uint8_t* dst, size_t n) {
  CheckOpen();
  if (n > data_.size() - pos_) {
    throw RuntimeError(ioerr::ReadPastEnd, Detail(PastTheEnd(data_.size()), path_));
  }
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, dst);
  pos_ += n;
}

std::vector<uint8_t> ByteFile::Read(size_t n) {
  CheckOpen();
  if (n > data_.size() - pos_) {
    throw RuntimeError(ioerr::ReadPastEnd, Detail(PastTheEnd(data_.size()), path_));
  }
  std::vector<uint8_t> out(n);
  Read(out.data(), n);
  return out;
}

int16_t ByteFile::ReadInt16() {
  uint8_t b[2];
  Read(b, 2);
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

int32_t ByteFile::ReadInt32() {
  uint8_t b[4];
  Read(b, 4);
  uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(v);
}

void ByteFile::Seek(int64_t offset) {
  CheckOpen();
  // The end itself is a valid position (the next read fails); beyond it,
  // or before the start, the seek fails.
  if (offset < 0 || static_cast<uint64_t>(offset) > data_.size()) {
    throw RuntimeError(ioerr::ReadPastEnd,
                       Detail("seek to offset " + std::to_string(offset) + " past the end at " +
                                  std::to_string(data_.size()),
                              path_));
  }
  pos_ = static_cast<size_t>(offset);
}

int64_t ByteFile::Position() const {
  CheckOpen();
  return static_cast<int64_t>(pos_);
}

int64_t ByteFile::Size() const {
  CheckOpen();
  return static_cast<int64_t>(data_.size());
}

bool ByteFile::AtEnd() const {
  CheckOpen();
  return pos_ >= data_.size();
}

std::string ReadKindSignature(const std::filesystem::path& path) {
  ByteFile f;
  f.Open(path);
  uint8_t sig[4];
  f.Read(sig, 4);
  if (sig[0] != 3) return {};
  return std::string(reinterpret_cast<const char*>(sig + 1), 3);
}

// --- TextFile ---------------------------------------------------------------

void TextFile::Open(const std::filesystem::path& path) {
  Close();
  path_ = path;
  data_ = ReadWholeFile(path);
  // A byte 26 is the DOS end-of-file mark: nothing after it is text.
  const void* eof = data_.empty() ? nullptr : std::memchr(data_.data(), 26, data_.size());
  end_ = eof ? static_cast<size_t>(static_cast<const uint8_t*>(eof) - data_.data()) : data_.size();
  pos_ = 0;
  nextCr_ = kUnknown;
  nextLf_ = kUnknown;
  open_ = true;
}

void TextFile::Close() {
  open_ = false;
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
  end_ = 0;
  nextCr_ = kUnknown;
  nextLf_ = kUnknown;
}

bool TextFile::AtEnd() const {
  if (!open_) throw RuntimeError(ioerr::FileNotOpen, Detail("file not open", path_));
  return pos_ >= end_;
}

size_t TextFile::Find(uint8_t byte) const {
  if (pos_ >= end_) return end_;
  const void* at = std::memchr(data_.data() + pos_, byte, end_ - pos_);
  return at ? static_cast<size_t>(static_cast<const uint8_t*>(at) - data_.data()) : end_;
}

std::string TextFile::ReadLine(size_t maxLength) {
  std::string line;
  ReadLine(maxLength, line);
  return line;
}

void TextFile::ReadLine(size_t maxLength, std::string& line) {
  if (!open_) throw RuntimeError(ioerr::FileNotOpen, Detail("file not open", path_));
  if (nextCr_ == kUnknown || nextCr_ < pos_) nextCr_ = Find('\r');
  if (nextLf_ == kUnknown || nextLf_ < pos_) nextLf_ = Find('\n');
  const size_t start = pos_;
  const size_t stop = std::min(nextCr_, nextLf_);
  if (stop > start)
    line.assign(reinterpret_cast<const char*>(data_.data()) + start, std::min(stop - start, maxLength));
  else
    line.clear();
  // CR LF is one line end; a lone CR or LF is one too.
  pos_ = stop;
  if (pos_ < end_) {
    if (data_[pos_++] == '\r' && pos_ < end_ && data_[pos_] == '\n') ++pos_;
  }
}

}  // namespace quill
