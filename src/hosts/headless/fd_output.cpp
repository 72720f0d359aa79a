/*
 * Gathers stream output in a 64 KiB buffer and writes it to a descriptor, keeping the errno of the
 * first failure. A full buffer and a flush both go through Drain, which stops writing once an
 * error is set. Finish flushes and then closes; the destructor's later Close finds nothing
 * buffered and an owned descriptor already -1.
 */
#include "hosts/headless/fd_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <streambuf>
#include <vector>

namespace quill {

class FdOutput::Buffer : public std::streambuf {
 public:
  Buffer(int fd, bool owned) : fd_(fd), owned_(owned), data_(64 * 1024) {
    setp(data_.data(), data_.data() + data_.size());
  }

  bool Drain() {
    const char* p = pbase();
    size_t left = static_cast<size_t>(pptr() - pbase());
    while (left > 0 && error_ == 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        break;
      }
      // write may take less than asked: if 60 of 100 bytes go out, the loop sends the other 40.
      p += n;
      left -= static_cast<size_t>(n);
    }
    // The buffer is emptied after a failure too, dropping the unwritten bytes.
    setp(data_.data(), data_.data() + data_.size());
    return error_ == 0;
  }

  bool Close() {
    bool ok = Drain();
    if (owned_ && fd_ >= 0) {
      if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
      fd_ = -1;
    }
    return ok && error_ == 0;
  }

  int Error() const { return error_; }

 protected:
  int_type overflow(int_type ch) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  int fd_;
  bool owned_;
  std::vector<char> data_;
  int error_ = 0;
};

FdOutput::FdOutput(int fd, bool owned)
    : buf_(std::make_unique<Buffer>(fd, owned)), stream_(std::make_unique<std::ostream>(buf_.get())) {}

FdOutput::~FdOutput() { buf_->Close(); }

std::ostream& FdOutput::Stream() { return *stream_; }

bool FdOutput::Finish() {
  stream_->flush();
  return buf_->Close();
}

int FdOutput::Error() const { return buf_->Error(); }

int OpenOutputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  // Only a regular file is emptied; ftruncate would fail on a pipe or terminal.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    // close may overwrite errno, and the caller needs ftruncate's.
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace quill
