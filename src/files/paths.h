// What the player and the toolchain check of the paths they are given: a
// file's identity (device and inode, so no canonical path is ever needed and
// paths of any length work), whether a directory can be played as a lesson,
// and whether an output may be written where it is asked for.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

// The identity of what `path` names (links followed); none when it cannot be
// looked up.
std::optional<FileId> IdOf(const std::filesystem::path& path);
// True when both paths exist and name the same file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// Where `path` really is once the symbolic links of its last component are
// followed (each link's text taken relative to the link's directory); the
// path itself when it is no link. Needs no canonical path.
std::filesystem::path ResolveLinks(std::filesystem::path path);
// The directory a path's last component lives in ("." for a bare name).
std::filesystem::path DirectoryOf(const std::filesystem::path& path);
// "a FIFO", "a directory", "a device", "a socket" for a file mode that is
// not a regular file's.
std::string FileTypeName(unsigned mode);

// Why `dir` cannot be played as a lesson directory, or "" when it can: "X is
// not a lesson directory (no such directory)", "X is a file, not a lesson
// directory", "cannot read lesson directory X: Permission denied".
std::string LessonDirProblem(const std::filesystem::path& dir);

// True for a file name with the extension of a lesson file (any case).
bool HasLessonFileExtension(const std::filesystem::path& path);

// Why an output written to `out` could harm the lesson in `lessonDir`, or ""
// when it cannot: it would be created or written inside the lesson
// directory or any folder under it (by any path, link or letter case), or it would replace a lesson
// file anywhere (a name with a lesson file's extension, a file that begins
// with a kind signature, a file with other hard links, a link to a file that
// does not exist yet). Outputs that are not regular files (a terminal,
// /dev/null, a pipe) are written into, never replaced, and are allowed.
std::string OutputProblem(const std::filesystem::path& out, const std::filesystem::path& lessonDir);

// True when writing `a` and `b` would write the same file: the same
// existing file, or the same name in the same directory once the links of
// their last components are followed (a new file named by an absolute and a
// relative path).
bool SameOutput(const std::filesystem::path& a, const std::filesystem::path& b);

// When the lesson directory has an entry named `name` (blind to case) that
// is not a regular file, what it is ("a FIFO", "a directory", "a device"),
// for a note of why the file counts as missing; otherwise "".
std::string NonRegularEntry(const std::filesystem::path& dir, std::string_view name);

}  // namespace quill
