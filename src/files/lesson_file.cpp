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

// Opens a regular file for reading and gives its descriptor and size.
// Directories, devices and pipes are refused as access denied: opening them
// must neither hang nor stream without end.
int OpenRegularFile(const std::filesystem::path& path, uint64_t& size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    throw RuntimeError(OpenErrorCode(err), Detail(std::strerror(err), path));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    throw RuntimeError(ioerr::AccessDenied, Detail(std::strerror(err), path));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RuntimeError(ioerr::AccessDenied, Detail("not a regular file", path));
  }
  size = static_cast<uint64_t>(st.st_size);
  return fd;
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

// --- LessonFolder -------------------------------------------------------------

namespace {

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return folded;
}

// The folder's device, inode and modification time; false when it cannot be
// read.
bool FolderStamp(const std::filesystem::path& dir, uint64_t& dev, uint64_t& ino, int64_t& mtimeNs) {
  struct stat st {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return false;
  dev = static_cast<uint64_t>(st.st_dev);
  ino = static_cast<uint64_t>(st.st_ino);
  mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

void LessonFolder::List(const std::filesystem::path& dir) {
  dir_ = dir;
  listed_ = true;
  names_.clear();
  if (!FolderStamp(dir_, dev_, ino_, mtimeNs_)) mtimeNs_ = -1;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir_.empty() ? std::filesystem::path(".") : dir_, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    names_[FoldCase(entry)].push_back(std::move(entry));
  }
  for (auto& [folded, entries] : names_) std::sort(entries.begin(), entries.end());
}

bool LessonFolder::Changed() const {
  uint64_t dev = 0, ino = 0;
  int64_t mtimeNs = -1;
  if (!FolderStamp(dir_, dev, ino, mtimeNs)) return mtimeNs_ != -1;
  return dev != dev_ || ino != ino_ || mtimeNs != mtimeNs_;
}

std::optional<std::filesystem::path> LessonFolder::Lookup(std::string_view part) const {
  auto it = names_.find(FoldCase(part));
  if (it == names_.end()) return std::nullopt;
  const std::vector<std::string>& entries = it->second;
  if (std::binary_search(entries.begin(), entries.end(), part)) {
    std::filesystem::path exact = dir_ / std::string(part);
    if (IsRegularFile(exact)) return exact;
  }
  for (const std::string& entry : entries) {
    std::filesystem::path p = dir_ / entry;
    if (IsRegularFile(p)) return p;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> LessonFolder::Find(const std::filesystem::path& dir,
                                                        std::string_view name) {
  std::string_view part = NamePart(name);
  if (part.empty() || part == "." || part == "..") return std::nullopt;
  if (!listed_ || dir != dir_) List(dir);
  if (auto found = Lookup(part)) return found;
  // Not there as listed: the folder may have changed since.
  if (Changed()) {
    List(dir_);
    if (auto found = Lookup(part)) return found;
  }
  // A change the folder's time is too coarse to show: the name as given.
  std::filesystem::path exact = dir_ / std::string(part);
  if (IsRegularFile(exact)) {
    List(dir_);
    return exact;
  }
  return std::nullopt;
}

// --- ByteFile ---------------------------------------------------------------

ByteFile::ByteFile(size_t bufferSize) : buf_(std::max<size_t>(bufferSize, 1)) {}

ByteFile::~ByteFile() { Close(); }

void ByteFile::Open(const std::filesystem::path& path) {
  Close();
  path_ = path;
  fd_ = OpenRegularFile(path, size_);
}

void ByteFile::Close() {
  // Closing a closed handle does nothing: the error paths close freely.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  pos_ = 0;
  bufStart_ = 0;
  bufLen_ = 0;
  run_.clear();
  run_.shrink_to_fit();
}

void ByteFile::CheckOpen() const {
  if (fd_ < 0) throw RuntimeError(ioerr::FileNotOpen, Detail("file not open", path_));
}

void ByteFile::Fill() {
  uint64_t want = std::min<uint64_t>(buf_.size(), size_ - pos_);
  // A hole in a sparse file reads as zero bytes: they are given without
  // reading them, which spares the system filling its cache with zeros.
  // (A system without SEEK_DATA, the browser's memory files, has no holes.)
  uint64_t hole = 0;
#ifdef SEEK_DATA
  const off_t data = ::lseek(fd_, static_cast<off_t>(pos_), SEEK_DATA);
  if (data >= 0) hole = static_cast<uint64_t>(data) - pos_;
  if (data < 0 && errno == ENXIO) {
    // No data from here on: a hole up to the end, unless the file has
    // become shorter, which the read below finds.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) > pos_)
      hole = std::min<uint64_t>(size_, static_cast<uint64_t>(st.st_size)) - pos_;
  }
#endif
  if (hole > 0) {
    want = std::min(want, hole);
    std::memset(buf_.data(), 0, want);
    bufStart_ = pos_;
    bufLen_ = want;
    return;
  }
  uint64_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd_, buf_.data() + got, want - got, static_cast<off_t>(pos_ + got));
    if (n < 0 && errno == EINTR) continue;
    // A read that fails half-way, or a file that has become shorter than it
    // was when opened, is a failed read of the file.
    if (n < 0) throw RuntimeError(ioerr::ReadPastEnd, Detail(std::strerror(errno), path_));
    if (n == 0) throw RuntimeError(ioerr::ReadPastEnd, Detail("the file ended early", path_));
    got += static_cast<uint64_t>(n);
  }
  bufStart_ = pos_;
  bufLen_ = got;
}

std::span<const uint8_t> ByteFile::PeekSlow() {
  CheckOpen();
  if (pos_ >= size_) return {};
  Fill();
  return {buf_.data(), static_cast<size_t>(bufLen_)};
}

uint8_t ByteFile::ReadByteSlow() {
  CheckOpen();
  if (pos_ >= size_) throw RuntimeError(ioerr::ReadPastEnd, Detail(PastTheEnd(pos_), path_));
  Fill();
  return buf_[pos_++ - bufStart_];
}

std::span<const uint8_t> ByteFile::ReadUntil(uint8_t byte) {
  CheckOpen();
  run_.clear();
  for (;;) {
    std::span<const uint8_t> part = Peek();
    if (part.empty()) break;
    const void* at = std::memchr(part.data(), byte, part.size());
    const size_t n = at ? static_cast<size_t>(static_cast<const uint8_t*>(at) - part.data()) : part.size();
    // Within the buffer the bytes are given where they lie; a run that goes
    // on past its end is gathered.
    if (at && run_.empty()) {
      Advance(n);
      return part.first(n);
    }
    run_.insert(run_.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(n));
    Advance(n);
    if (at) break;
  }
  return run_;
}

void ByteFile::Read(uint8_t* dst, size_t n) {
  CheckOpen();
  if (n > size_ - pos_) {
    throw RuntimeError(ioerr::ReadPastEnd, Detail(PastTheEnd(size_), path_));
  }
  const uint64_t start = pos_;
  try {
    while (n > 0) {
      std::span<const uint8_t> part = Peek();
      const size_t k = std::min(n, part.size());
      std::memcpy(dst, part.data(), k);
      Advance(k);
      dst += k;
      n -= k;
    }
  } catch (const RuntimeError&) {
    pos_ = start;
    throw;
  }
}

std::vector<uint8_t> ByteFile::Read(size_t n) {
  CheckOpen();
  if (n > size_ - pos_) {
    throw RuntimeError(ioerr::ReadPastEnd, Detail(PastTheEnd(size_), path_));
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
  // or before the start, the seek fails. The buffer is kept: a seek within
  // it reads nothing.
  if (offset < 0 || static_cast<uint64_t>(offset) > size_) {
    throw RuntimeError(ioerr::ReadPastEnd,
                       Detail("seek to offset " + std::to_string(offset) + " past the end at " +
                                  std::to_string(size_),
                              path_));
  }
  pos_ = static_cast<uint64_t>(offset);
}

int64_t ByteFile::Size() const {
  CheckOpen();
  return static_cast<int64_t>(size_);
}

int64_t ByteFile::DataFrom(int64_t offset) const {
  CheckOpen();
  if (offset < 0 || static_cast<uint64_t>(offset) >= size_) return offset;
#ifdef SEEK_DATA
  const off_t data = ::lseek(fd_, offset, SEEK_DATA);
  // No data after it: the rest is a hole up to the end. Where holes are not
  // known (an error), nothing is skipped.
  if (data < 0) return errno == ENXIO ? static_cast<int64_t>(size_) : offset;
  return std::min<int64_t>(data, static_cast<int64_t>(size_));
#else
  return offset;  // a system that cannot tell holes skips none
#endif
}

bool ByteFile::AtEnd() const {
  CheckOpen();
  return pos_ >= size_;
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
  file_.Open(path);
  ended_ = false;
  ForgetSearches();
}

void TextFile::Close() {
  file_.Close();
  ended_ = false;
  ForgetSearches();
}

void TextFile::Seek(int64_t offset) {
  file_.Seek(offset);
  ended_ = false;
  ForgetSearches();
}

// The offset of the next `byte` in the buffered bytes data[0..end - pos)
// that start at the offset pos, or end when there is none; searched only
// when `next` no longer tells.
inline uint64_t TextFile::NextOf(uint8_t byte, NextByte& next, const uint8_t* data, uint64_t pos,
                                 uint64_t end) {
  if (next.at >= pos && (next.found || next.at == end)) return next.at;
  const void* at = std::memchr(data, byte, end - pos);
  next.found = at != nullptr;
  next.at = at ? pos + static_cast<uint64_t>(static_cast<const uint8_t*>(at) - data) : end;
  return next.at;
}

std::string TextFile::ReadLine(size_t maxLength) {
  std::string line;
  ReadLine(maxLength, line);
  return line;
}

void TextFile::ReadLine(size_t maxLength, std::string& line) {
  line.clear();
  if (AtEnd()) return;
  for (;;) {
    std::span<const uint8_t> part = file_.Peek();
    if (part.empty()) return;  // a last line without a line end
    const uint64_t pos = static_cast<uint64_t>(file_.Position());
    const uint64_t end = pos + part.size();
    const size_t n = static_cast<size_t>(std::min({NextOf('\r', nextCr_, part.data(), pos, end),
                                                   NextOf('\n', nextLf_, part.data(), pos, end),
                                                   NextOf(kEndOfText, nextEnd_, part.data(), pos, end)}) -
                                         pos);
    const size_t keep = std::min(n, maxLength - std::min(maxLength, line.size()));
    line.append(reinterpret_cast<const char*>(part.data()), keep);
    file_.Advance(n);
    if (n == part.size()) {
      // The line goes on in the next part of the file.
      if (skipStep_ && line.size() >= maxLength) skipStep_();
      continue;
    }
    const uint8_t mark = part[n];
    if (mark == kEndOfText) {
      ended_ = true;
      return;
    }
    file_.Advance(1);
    // CR LF is one line end; a lone CR or LF is one too.
    if (mark == '\r') {
      std::span<const uint8_t> next = file_.Peek();
      if (!next.empty() && next[0] == '\n') file_.Advance(1);
    }
    return;
  }
}

}  // namespace quill
