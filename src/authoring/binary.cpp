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

// Writes all of `data` to `fd`; the errno of a failure, or 0.
int WriteAll(int fd, const Bytes& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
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
// into, never replaced.
void WriteInPlace(const fs::path& path, const fs::path& target, const Bytes& data) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) FailInFile(DisplayName(path), std::string("cannot be opened: ") + std::strerror(errno));
  int err = WriteAll(fd, data);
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

void WriteOutputFile(const fs::path& path, std::string_view text, const std::vector<fs::path>& inputs) {
  WriteOutputFile(path, Bytes(text.begin(), text.end()), inputs);
}

void WriteOutputFile(const fs::path& path, const Bytes& data, const std::vector<fs::path>& inputs) {
  RefuseInputAsOutput(path, inputs);
  // Through a symbolic link the file it names is replaced; the link stays.
  const fs::path target = ResolveLinks(path);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) FailInFile(DisplayName(path), "is a directory");
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    WriteInPlace(path, target, data);
    return;
  }
  if (exists && !S_ISREG(st.st_mode))
    FailInFile(DisplayName(path), "is " + FileTypeName(st.st_mode) + "; it is never replaced");

  // A replaced file keeps its permissions (and, where allowed, its owner); a
  // new one gets the usual ones.
  mode_t mask = umask(0);
  umask(mask);
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~mask);
  const fs::path dir = DirectoryOf(target);
  // The data, the permissions and (as far as the system allows) the owner of
  // the file replaced; the errno of a failure, or 0.
  auto fill = [&](int fd) {
    const int err = WriteAll(fd, data);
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
    if (const int err = fill(fd); err != 0) {
      ::close(fd);
      FailInFile(DisplayName(path), std::string("write failed: ") + std::strerror(err));
    }
    held.emplace();
    for (unsigned n = 1; n <= 100; ++n) {
      const std::string candidate = TemporaryName(dir, target, n);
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
    std::string tmpl = TemporaryName(dir, target, 0) + "XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
      FailInFile(DisplayName(path), std::string("cannot create a file in its directory: ") + std::strerror(errno));
    name = tmpl;
    int err = fill(fd);
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) {
      ::unlink(name.c_str());
      FailInFile(DisplayName(path), std::string("write failed: ") + std::strerror(err));
    }
  }
  if (::rename(name.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(name.c_str());
    FailInFile(DisplayName(path), std::string("cannot be replaced: ") + std::strerror(err));
  }
}

}  // namespace quill::authoring
