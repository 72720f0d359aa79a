#include "authoring/binary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <optional>

#include "authoring/errors.h"
#include "files/paths.h"

namespace quill::authoring {

namespace fs = std::filesystem;

std::string DisplayName(const fs::path& path) { return path.string(); }

namespace {

// Writes `size` bytes at `data` to `fd`; the errno of a failure, or 0.
int WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// The bytes a producer makes, gathered in a fixed buffer and written to a
// file descriptor as it fills; the first failure is kept and ends the
// writing.
class FdSink {
 public:
  explicit FdSink(int fd) : fd_(fd) { buf_.reserve(kSize); }
  void Put(const uint8_t* data, size_t size) {
    if (err_ != 0) return;
    if (buf_.size() + size > kSize) Flush();
    if (size >= kSize) {
      err_ = WriteAll(fd_, data, size);
      return;
    }
    buf_.insert(buf_.end(), data, data + size);
  }
  // Writes what is left; the errno of the first failure, or 0.
  int Finish() {
    Flush();
    return err_;
  }

 private:
  static constexpr size_t kSize = 1 << 16;
  void Flush() {
    if (err_ == 0 && !buf_.empty()) err_ = WriteAll(fd_, buf_.data(), buf_.size());
    buf_.clear();
  }
  int fd_;
  int err_ = 0;
  Bytes buf_;
};

// Runs `produce` into `fd`; the errno of a write failure, or 0.
int Produce(int fd, const OutputProducer& produce) {
  FdSink sink(fd);
  produce([&](const uint8_t* data, size_t size) { sink.Put(data, size); });
  return sink.Finish();
}

// Holds the signals that end the program (Ctrl-C, a kill) while a named
// temporary file exists, so that an interruption can only come before it
// was made or after it was renamed into place: none is ever left behind.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t old_;
};

std::string TemporaryName(const fs::path& dir, const fs::path& target, unsigned n) {
  return (dir / ("." + target.filename().string() + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(n)))
      .string();
}

// An output that is a terminal, a pipe or a character device is written
// into, never replaced. It is opened without creating or truncating
// anything, and what was opened is checked again, so a link swapped for one
// to a regular file in between is refused with that file untouched.
void WriteInPlace(const fs::path& path, const OutputProducer& produce) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) FailInFile(DisplayName(path), std::string("cannot be opened: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    ::close(fd);
    FailInFile(DisplayName(path), "changed while it was opened; nothing was written");
  }
  int err = 0;
  try {
    err = Produce(fd, produce);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err != 0) FailInFile(DisplayName(path), std::string("write failed: ") + std::strerror(err));
}

// A FIFO or a device would block or never end: only regular files are read.
void RequireRegularFile(const fs::path& path, mode_t mode) {
  if (S_ISDIR(mode)) FailInFile(DisplayName(path), "is a directory, not a file");
  if (!S_ISREG(mode))
    FailInFile(DisplayName(path), "is " + FileTypeName(mode) + ", not a regular file; only files are read");
}

}  // namespace

void OpenInputFile(const fs::path& path, ByteFile& file) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) FailInFile(DisplayName(path), "no such file");
    FailInFile(DisplayName(path), std::string("cannot be read: ") + std::strerror(errno));
  }
  RequireRegularFile(path, st.st_mode);
  try {
    file.Open(path);
  } catch (const RuntimeError& e) {
    // The reason, without the file name the message starts with.
    std::string why = e.what();
    const std::string prefix = path.filename().string() + ": ";
    if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
    FailInFile(DisplayName(path), "cannot be read: " + why);
  }
}

std::string KindOf(ByteFile& file) {
  file.Seek(0);
  const Bytes head = file.Read(static_cast<size_t>(std::min<int64_t>(file.Size(), 4)));
  return SignatureOf(head);
}

Bytes ReadFileBytes(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) FailInFile(DisplayName(path), "no such file");
    if (errno == EISDIR) FailInFile(DisplayName(path), "is a directory, not a file");
    FailInFile(DisplayName(path), std::string("cannot be read: ") + std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) FailInFile(DisplayName(path), std::string("cannot be read: ") + std::strerror(errno));
  RequireRegularFile(path, st.st_mode);
  Bytes data;
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      FailInFile(DisplayName(path), std::string("read error: ") + std::strerror(errno));
    }
    data.insert(data.end(), buf, buf + n);
  }
  return data;
}

void RefuseInputAsOutput(const fs::path& output, const std::vector<fs::path>& inputs) {
  // By device and inode: any name of an input, and no canonical path needed.
  for (const auto& in : inputs)
    if (SameFile(output, in)) FailInFile(DisplayName(output), "refusing to write over an input file");
}

void WriteOutputFile(const fs::path& path, std::string_view text, const std::vector<fs::path>& inputs,
                     bool force) {
  WriteOutputFile(path, Bytes(text.begin(), text.end()), inputs, force);
}

void WriteOutputFile(const fs::path& path, const Bytes& data, const std::vector<fs::path>& inputs, bool force) {
  WriteOutputStream(
      path, [&](const ByteConsumer& put) { put(data.data(), data.size()); }, inputs, force);
}

OutputKind CheckOutputPath(const fs::path& path, bool force) {
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) != 0) {
    if (errno == ENOENT) return OutputKind::New;
    FailInFile(DisplayName(path), std::string("cannot be looked at: ") + std::strerror(errno));
  }
  if (S_ISLNK(lst.st_mode)) {
    // A link to a terminal, a pipe or a device (/dev/stdout, /dev/null) is
    // written into; any other link is never written through.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) return OutputKind::InPlace;
    if (!force)
      FailInFile(DisplayName(path),
                 "is a symbolic link; it is never written through (--force replaces the link itself)");
    return OutputKind::Link;
  }
  if (S_ISDIR(lst.st_mode)) FailInFile(DisplayName(path), "is a directory");
  if (S_ISCHR(lst.st_mode) || S_ISFIFO(lst.st_mode)) return OutputKind::InPlace;
  if (!S_ISREG(lst.st_mode))
    FailInFile(DisplayName(path), "is " + FileTypeName(lst.st_mode) + "; it is never replaced");
  return OutputKind::Regular;
}

void WriteOutputStream(const fs::path& path, const OutputProducer& produce, const std::vector<fs::path>& inputs,
                       bool force) {
  RefuseInputAsOutput(path, inputs);
  const OutputKind kind = CheckOutputPath(path, force);
  if (kind == OutputKind::InPlace) {
    WriteInPlace(path, produce);
    return;
  }
  // A replaced regular file keeps its permissions (and, where allowed, its
  // owner); a new one, or one that replaces a link, gets the usual ones.
  struct stat st {};
  const bool exists = kind == OutputKind::Regular && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  mode_t mask = umask(0);
  umask(mask);
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~mask);
  // The temporary is made beside the output's own name (a link's target is
  // never followed) and renamed over that name.
  const fs::path dir = DirectoryOf(path);
  // The data, the permissions and (as far as the system allows) the owner of
  // the file replaced; the errno of a failure, or 0.
  auto fill = [&](int fd) {
    const int err = Produce(fd, produce);
    ::fchmod(fd, mode);
    if (exists && (st.st_uid != geteuid() || st.st_gid != getegid())) {
      const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
      (void)ignored;
    }
    return err != 0 ? err : ::fsync(fd) != 0 ? errno : 0;
  };

  // Where the system offers it, the data goes into an unnamed file that
  // cannot outlive the program and gets a name only for the moment of the
  // rename; elsewhere into a named temporary. Either way the name exists
  // only while the ending signals are held.
  std::optional<HeldSignals> held;
  std::string name;
  if (const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode); fd >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int err = 0;
    try {
      err = fill(fd);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (err != 0) {
      ::close(fd);
      FailInFile(DisplayName(path), std::string("write failed: ") + std::strerror(err));
    }
    held.emplace();
    for (unsigned n = 1; n <= 100; ++n) {
      const std::string candidate = TemporaryName(dir, path, n);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name = candidate;
        break;
      }
      if (errno != EEXIST) break;  // no /proc, say: a named temporary then
    }
    ::close(fd);
  }
  if (name.empty()) {
    if (!held) held.emplace();
    std::string tmpl = TemporaryName(dir, path, 0) + "XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
      FailInFile(DisplayName(path), std::string("cannot create a file in its directory: ") + std::strerror(errno));
    name = tmpl;
    int err = 0;
    try {
      err = fill(fd);
    } catch (...) {
      ::close(fd);
      ::unlink(name.c_str());
      throw;
    }
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) {
      ::unlink(name.c_str());
      FailInFile(DisplayName(path), std::string("write failed: ") + std::strerror(err));
    }
  }
  if (::rename(name.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(name.c_str());
    FailInFile(DisplayName(path), std::string("cannot be replaced: ") + std::strerror(err));
  }
}

}  // namespace quill::authoring
