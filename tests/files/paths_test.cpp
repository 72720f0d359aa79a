// The checks made of the paths the programs are given: lesson directories
// that cannot be played, entries that are not regular files, outputs that
// would harm a lesson, and file identity without canonical paths.
#include "files/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/chapter_writer.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::TempLesson;

// Runs `f` as a user without any privilege: in a child that gives up root
// when the tests run as root (root reads every directory), else directly.
std::string AsUnprivileged(const std::function<std::string()>& f) {
  if (geteuid() != 0) return f();
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const std::string out = f();
    if (write(fds[1], out.data(), out.size()) < 0) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

TEST(LessonDirProblem, SaysWhyADirectoryCannotBePlayed) {
  TempLesson lesson;
  fs::permissions(lesson.Dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  const fs::path file = lesson.Write("notes.txt", "x");
  const fs::path locked = lesson.Dir() / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::none);
  const fs::path fifo = lesson.Dir() / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);

  EXPECT_EQ(LessonDirProblem(lesson.Dir()), "");
  EXPECT_EQ(LessonDirProblem(lesson.Dir() / "none"), (lesson.Dir() / "none").string() +
                                                        " is not a lesson directory (no such directory)");
  EXPECT_EQ(LessonDirProblem(file), file.string() + " is a file, not a lesson directory");
  EXPECT_EQ(LessonDirProblem(fifo), fifo.string() + " is not a lesson directory (not a directory)");
  EXPECT_EQ(AsUnprivileged([&] { return LessonDirProblem(locked); }),
            "cannot read lesson directory " + locked.string() + ": Permission denied");
  fs::permissions(locked, fs::perms::owner_all);
}

TEST(NonRegularEntry, NamesWhatANameMatchesWhenItIsNoFile) {
  TempLesson lesson;
  ASSERT_EQ(mkfifo((lesson.Dir() / "CHAP2.chp").c_str(), 0644), 0);
  fs::create_directory(lesson.Dir() / "menu.mnu");
  fs::create_symlink("/dev/zero", lesson.Dir() / "zero.bin");
  lesson.Write("both.QIZ", "a quiz");
  fs::create_directory(lesson.Dir() / "BOTH.qiz");

  EXPECT_EQ(NonRegularEntry(lesson.Dir(), "chap2.CHP"), "a FIFO");
  EXPECT_EQ(NonRegularEntry(lesson.Dir(), "MENU.MNU"), "a directory");
  EXPECT_EQ(NonRegularEntry(lesson.Dir(), "zero.bin"), "a device");
  EXPECT_EQ(NonRegularEntry(lesson.Dir(), "both.qiz"), "") << "a regular file of the name is found";
  EXPECT_EQ(NonRegularEntry(lesson.Dir(), "none.tst"), "");
}

TEST(OutputProblem, AllowsWhatCannotHarmALesson) {
  TempLesson lesson, elsewhere;
  lesson.Write("$yk.chp", "#X\n");
  const fs::path old = elsewhere.Write("old.jsonl", "{}\n");
  EXPECT_EQ(OutputProblem(elsewhere.Dir() / "new.jsonl", lesson.Dir()), "");
  EXPECT_EQ(OutputProblem(old, lesson.Dir()), "");
  EXPECT_EQ(OutputProblem("/dev/null", lesson.Dir()), "");
  EXPECT_NE(OutputProblem(lesson.Dir() / "run.jsonl", lesson.Dir()), "");
  EXPECT_NE(OutputProblem(elsewhere.Dir(), lesson.Dir()), "") << "a directory";
}

// Anywhere under the lesson folder is inside it: a subfolder, a subfolder
// reached through a link from outside, a link whose target is there.
TEST(OutputProblem, RefusesEveryFolderUnderTheLesson) {
  TempLesson lesson, elsewhere;
  lesson.Write("$yk.chp", "#X\n");
  fs::create_directories(lesson.Dir() / "sub" / "deeper");
  fs::create_directory_symlink(lesson.Dir() / "sub", elsewhere.Dir() / "way-in");
  lesson.Write("sub/deeper/old.wav", "");
  fs::create_symlink(lesson.Dir() / "sub" / "deeper" / "old.wav", elsewhere.Dir() / "link.wav");
  for (const fs::path& out : {lesson.Dir() / "sub" / "run.jsonl", lesson.Dir() / "sub" / "deeper" / "x.wav",
                              elsewhere.Dir() / "way-in" / "x.jsonl", elsewhere.Dir() / "way-in" / "deeper" / "x",
                              elsewhere.Dir() / "link.wav"}) {
    SCOPED_TRACE(out.string());
    EXPECT_NE(OutputProblem(out, lesson.Dir()).find("inside the lesson directory"), std::string::npos);
  }
  // Beside the lesson folder and above it is outside.
  EXPECT_EQ(OutputProblem(lesson.Dir().parent_path() / "beside.jsonl", lesson.Dir()), "");
  EXPECT_EQ(OutputProblem(elsewhere.Dir() / "x.jsonl", lesson.Dir()), "");
}

// A new file named by an absolute and by a relative path, or through a link
// to a folder, is the same output.
TEST(SameOutput, ComparesTheResolvedFolderAndName) {
  TempLesson a, b;
  fs::create_directory_symlink(a.Dir(), b.Dir() / "to-a");
  const fs::path cwd = fs::current_path();
  fs::current_path(a.Dir());
  EXPECT_TRUE(SameOutput(a.Dir() / "new.wav", "new.wav"));
  EXPECT_TRUE(SameOutput("./new.wav", b.Dir() / "to-a" / "new.wav"));
  EXPECT_FALSE(SameOutput("new.wav", "other.wav"));
  EXPECT_FALSE(SameOutput(a.Dir() / "new.wav", b.Dir() / "new.wav"));
  fs::current_path(cwd);
}

// A directory deeper than PATH_MAX: its files are named by short relative
// paths, and their identity comes from the kernel's lookup, never from a
// canonical path (which cannot be made there).
TEST(SameFile, HoldsInADirectoryDeeperThanPathMax) {
  TempLesson lesson;
  const fs::path start = fs::current_path();
  const std::string part(200, 'd');
  constexpr int kLevels = 25;
  fs::current_path(lesson.Dir());
  lesson.Write("top.txt", "x");
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
    ASSERT_EQ(chdir(part.c_str()), 0);
  }
  std::FILE* f = std::fopen("here.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::string up;
  for (int i = 0; i < kLevels; ++i) up += "../";

  EXPECT_TRUE(SameFile("here.txt", "./here.txt"));
  EXPECT_TRUE(SameFile(up + "top.txt", up + part + "/../top.txt"));
  EXPECT_FALSE(SameFile("here.txt", up + "top.txt"));
  EXPECT_FALSE(SameFile("missing.txt", "missing.txt")) << "nothing is the same as nothing";

  // Cleared from the inside out: the whole path is too long to name.
  ASSERT_EQ(unlink("here.txt"), 0);
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(part.c_str()), 0);
  }
  fs::current_path(start);
}

}  // namespace
}  // namespace quill
