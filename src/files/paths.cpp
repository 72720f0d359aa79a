#include "files/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/text.h"

namespace quill {

namespace fs = std::filesystem;

namespace {

std::optional<struct stat> StatOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

FileId IdFrom(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// True when the file begins with a kind signature: the byte 3 and three
// upper-case letters.
bool BeginsWithSignature(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  unsigned char b[4];
  ssize_t n = ::read(fd, b, sizeof b);
  ::close(fd);
  if (n != 4 || b[0] != 3) return false;
  for (int i = 1; i < 4; ++i)
    if (b[i] < 'A' || b[i] > 'Z') return false;
  return true;
}

// The entry of `dir` that is the file `id`, if any.
std::optional<std::string> EntryWithId(const fs::path& dir, const FileId& id) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    struct stat st {};
    if (::fstatat(dirfd(d), e->d_name, &st, 0) == 0 && IdFrom(st) == id) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// True when the directory `dir` is the directory `id` or lies anywhere under
// it. The way up is taken by "..", which the kernel follows from where the
// directory really is, so links on the way cannot hide it.
bool DirectoryUnder(fs::path dir, const FileId& id) {
  auto at = IdOf(dir);
  // A directory as deep as a path can name is still climbed to the root.
  for (int depth = 0; at && depth < 4096; ++depth) {
    if (*at == id) return true;
    fs::path up = dir / "..";
    const auto above = IdOf(up);
    if (!above || *above == *at) return false;  // the root
    dir = std::move(up);
    at = above;
  }
  return false;
}

}  // namespace

fs::path DirectoryOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// At most 40 links are followed, as the kernel allows. Directories on the
// way are left to the kernel, which compares them by identity later.
fs::path ResolveLinks(fs::path path) {
  for (int i = 0; i < 40; ++i) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return path;
    target.resize(static_cast<size_t>(n));
    fs::path next(target);
    path = next.is_absolute() ? next : DirectoryOf(path) / next;
  }
  return path;
}

std::string FileTypeName(unsigned mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::optional<FileId> IdOf(const fs::path& path) {
  auto st = StatOf(path);
  if (!st) return std::nullopt;
  return IdFrom(*st);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  auto x = IdOf(a);
  auto y = IdOf(b);
  return x && y && *x == *y;
}

std::string LessonDirProblem(const fs::path& dir) {
  const std::string name = dir.string();
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return name + " is not a lesson directory (no such directory)";
    return "cannot read lesson directory " + name + ": " + std::strerror(errno);
  }
  if (S_ISREG(st.st_mode)) return name + " is a file, not a lesson directory";
  if (!S_ISDIR(st.st_mode)) return name + " is not a lesson directory (not a directory)";
  // Its entries are listed (names looked up blind to case) and its files
  // opened: both must be allowed. A first read of its entries shows it;
  // the player lists the folder itself once it plays.
  DIR* d = ::opendir(dir.c_str());
  if (!d) return "cannot read lesson directory " + name + ": " + std::strerror(errno);
  errno = 0;
  ::readdir(d);
  const int listErr = errno;
  ::closedir(d);
  if (listErr != 0) return "cannot read lesson directory " + name + ": " + std::strerror(listErr);
  if (::access(dir.c_str(), X_OK) != 0)
    return "cannot read lesson directory " + name + ": " + std::strerror(errno);
  return {};
}

bool HasLessonFileExtension(const fs::path& path) {
  static const char* const kExtensions[] = {".CHP", ".BIN", ".MNU", ".QIZ", ".TST",
                                            ".HLP", ".HYP", ".SCR"};
  const std::string ext = ToUpperText(path.extension().string());
  for (const char* e : kExtensions)
    if (ext == e) return true;
  return false;
}

std::string OutputProblem(const fs::path& out, const fs::path& lessonDir) {
  const std::string name = out.string();
  const fs::path real = ResolveLinks(out);
  struct stat linkSt {};
  const bool named = ::lstat(out.c_str(), &linkSt) == 0;
  const auto st = StatOf(out);
  if (named && !st && S_ISLNK(linkSt.st_mode))
    return name + " is a link to a file that does not exist; it is not created through a link";

  const auto lessonId = IdOf(lessonDir);
  if (lessonId && DirectoryUnder(DirectoryOf(real), *lessonId))
    return name + " is inside the lesson directory; the player never writes there";
  if (!st) return {};  // a new file, outside the lesson
  if (S_ISDIR(st->st_mode)) return name + " is a directory";
  if (!S_ISREG(st->st_mode)) return {};  // written into, never replaced

  if (HasLessonFileExtension(out) || HasLessonFileExtension(real))
    return name + " is a lesson file; it is never written over";
  if (BeginsWithSignature(out)) return name + " is a lesson file (it begins with a kind signature); it is never written over";
  if (lessonId) {
    if (auto entry = EntryWithId(lessonDir, IdFrom(*st)))
      return name + " is the lesson's " + *entry + "; it is never written over";
  }
  if (st->st_nlink > 1)
    return name + " has other hard links (one may be a lesson file); it is not written through them";
  return {};
}

bool SameOutput(const fs::path& a, const fs::path& b) {
  if (SameFile(a, b)) return true;
  const fs::path ra = ResolveLinks(a), rb = ResolveLinks(b);
  if (ra.filename() != rb.filename()) return false;
  const auto da = IdOf(DirectoryOf(ra)), db = IdOf(DirectoryOf(rb));
  return da && db && *da == *db;
}

std::string NonRegularEntry(const fs::path& dir, std::string_view name) {
  const std::string wanted = ToUpperText(name);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string what;
  bool regular = false;
  while (dirent* e = ::readdir(d)) {
    if (ToUpperText(e->d_name) != wanted) continue;
    struct stat st {};
    if (::fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      regular = true;
      break;
    }
    if (what.empty()) what = FileTypeName(st.st_mode);
  }
  ::closedir(d);
  return regular ? std::string() : what;
}

}  // namespace quill
