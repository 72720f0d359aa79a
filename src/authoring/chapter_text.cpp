/*
 * Turns a chapter's text, held in memory or read from a file descriptor, into numbered lines, with
 * optional conversion from UTF-8 to code page 437. The line reader rewinds its source once when
 * constructed, then pulls bytes through a fixed buffer and a small push-back stack. What it keeps
 * of a line is bounded by the limit, so a huge line costs time but not memory.
 */
#include "authoring/chapter_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "authoring/errors.h"
#include "files/paths.h"
#include "toolkit/cp437.h"

namespace quill::authoring {

size_t MemoryTextSource::Read(uint8_t* buf, size_t size) {
  const size_t n = std::min(size, data_.size() - pos_);
  if (n > 0) std::memcpy(buf, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

FileTextSource::FileTextSource(const std::filesystem::path& path) : path_(path) {
  // Without O_NONBLOCK, opening a pipe that has no writer would hang before the type check below
  // could refuse it.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    if (errno == ENOENT) FailInFile(DisplayName(path), "no such file");
    if (errno == EISDIR) FailInFile(DisplayName(path), "is a directory, not a file");
    FailInFile(DisplayName(path), std::string("cannot be read: ") + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    const unsigned mode = st.st_mode;
    ::close(fd_);
    fd_ = -1;
    if (S_ISDIR(mode)) FailInFile(DisplayName(path), "is a directory, not a file");
    FailInFile(DisplayName(path), "is " + FileTypeName(mode) + ", not a regular file; only files are read");
  }
}

FileTextSource::~FileTextSource() {
  if (fd_ >= 0) ::close(fd_);
}

size_t FileTextSource::Read(uint8_t* buf, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buf, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) FailInFile(DisplayName(path_), std::string("read error: ") + std::strerror(errno));
  }
}

void FileTextSource::Rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0)
    FailInFile(DisplayName(path_), std::string("cannot be read again: ") + std::strerror(errno));
}

ChapterLineReader::ChapterLineReader(TextSource& source, std::string fileName, bool utf8, size_t limit)
    : source_(source), fileName_(std::move(fileName)), utf8_(utf8), limit_(limit), buf_(1 << 16) {
  source_.Rewind();
}

int ChapterLineReader::Byte() {
  // Bytes put back come first, last in first out, even after the source has ended.
  if (!back_.empty()) {
    const int b = back_.back();
    back_.pop_back();
    return b;
  }
  if (ended_) return -1;
  if (pos_ == have_) {
    have_ = source_.Read(buf_.data(), buf_.size());
    pos_ = 0;
    if (have_ == 0) {
      ended_ = true;
      return -1;
    }
  }
  const uint8_t b = buf_[pos_++];
  // Byte 26, the DOS end-of-file mark, ends the text for good; whatever follows it is ignored.
  if (b == 26) {
    ended_ = true;
    return -1;
  }
  return b;
}

bool ChapterLineReader::Next(ChapterTextLine& line) {
  if (!started_) {
    started_ = true;
    if (utf8_) {
      // A byte-order mark at the start is skipped; anything else is read as
      // it stands.
      int head[3];
      int got = 0;
      while (got < 3 && (head[got] = Byte()) >= 0) ++got;
      if (!(got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF))
        for (int i = got - 1; i >= 0; --i) back_.push_back(head[i]);
    }
  }
  line = {};
  // What is kept: the line's first `limit` characters and one more, in
  // UTF-8 up to four bytes each.
  const size_t keep = utf8_ ? 4 * (limit_ + 1) : limit_ + 1;
  int b = Byte();
  // No byte at all means no line: "a\n" gives one line, not an empty second one.
  if (b < 0) return false;
  // In UTF-8 each character is checked as it goes by, so that a line too
  // long to keep is still refused for a character the code page lacks.
  std::string ch;
  size_t need = 0;
  bool valid = true;
  auto endChar = [&] {
    if (!ch.empty() && (ch.size() != need || !Utf8ToCp437(ch))) valid = false;
    ch.clear();
  };
  for (; b >= 0; b = Byte()) {
    if (b == '\r' || b == '\n') {
      if (b == '\r') {
        // "\r\n" is one line end and a lone "\r" is one too, so any other byte goes back.
        const int after = Byte();
        if (after >= 0 && after != '\n') back_.push_back(after);
      }
      break;
    }
    // UTF-8 continuation bytes are not counted, so the length is in characters.
    if (!utf8_ || (b & 0xC0) != 0x80) ++line.length;
    if (line.text.size() < keep) line.text.push_back(static_cast<char>(b));
    if (utf8_ && valid) {
      if ((b & 0xC0) != 0x80 || ch.empty()) {
        endChar();
        // The lead byte tells the size: 0xC3 needs 2 bytes. A stray continuation byte gets 0,
        // which its own single byte exceeds, so the line is invalid.
        need = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      }
      ch.push_back(static_cast<char>(b));
      if (ch.size() == need) endChar();
      else if (ch.size() > need) valid = false;
    }
  }
  line.number = ++number_;
  if (utf8_) {
    // Catches a character cut off by the line's end.
    endChar();
    std::optional<std::string> converted;
    if (valid && line.length <= limit_) converted = Utf8ToCp437(line.text);
    if (!valid || (line.length <= limit_ && !converted))
      FailAtLine(fileName_, line.number, "not valid UTF-8, or a character that code page 437 does not have");
    if (converted) {
      line.text = *converted;
      line.length = line.text.size();
    }
  }
  line.tooLong = line.length > limit_;
  // The text kept is only a cut-off start, so it is dropped; the length still holds the full
  // count.
  if (line.tooLong) line.text.clear();
  return true;
}

}  // namespace quill::authoring
