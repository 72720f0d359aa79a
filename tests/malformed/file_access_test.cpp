// What the player does to the file system, watched by strace: over the
// tour and every malformed fixture, it opens no file for writing, and
// creates, renames or removes nothing, except the --out file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWalkKeys =
    "Enter\nRight\nEnter\nSpace\nDown\nEnter\nF1\nDown\nEnter\nEsc\nLeft\nEnter\n"
    "type a1\nEnter\nclick left\nmouse down\nclick left\nclick right\nEsc\nEnd\nEnter\n"
    "Home\nUp\nEnter\nTab\nEnter\nEsc\nEsc\nEnter\n";

// The calls that change the file system, and the opens.
constexpr const char* kTraced =
    "trace=open,openat,openat2,creat,truncate,rename,renameat,renameat2,unlink,unlinkat,"
    "mkdir,mkdirat,rmdir,link,linkat,symlink,symlinkat,mknod,mknodat,chmod,fchmodat,chown,"
    "fchownat,utimensat";

bool StraceWorks() {
  ProgramRun r = RunProgram({"strace", "-qq", "-o", "/dev/null", "true"}, 10000);
  return r.status == 0;
}

// The traced calls that write: opens for writing or creating, and every
// other call of the list, each with the path it names.
std::vector<std::pair<std::string, std::string>> Writes(const std::string& trace) {
  static const std::regex open(R"re(\b(open|openat|openat2|creat)\((?:[^,]*, )?"([^"]*)"(.*))re");
  static const std::regex other(R"re(\b(truncate|rename\w*|unlink\w*|mkdir\w*|rmdir|link\w*|symlink\w*|mknod\w*|chmod|fchmodat|chown|fchownat|utimensat)\((?:AT_FDCWD|\d+)?,? ?"([^"]*)")re");
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, open)) {
      const std::string rest = m[3];
      if (m[1] == "creat" || rest.find("O_WRONLY") != std::string::npos ||
          rest.find("O_RDWR") != std::string::npos || rest.find("O_CREAT") != std::string::npos ||
          rest.find("O_TRUNC") != std::string::npos)
        out.emplace_back(m[2], line);
    } else if (std::regex_search(line, m, other)) {
      out.emplace_back(m[2], line);
    }
  }
  return out;
}

TEST(FileAccess, ThePlayerWritesNothingButItsOutFile) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  std::string pattern = (fs::temp_directory_path() / "quill-access-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path work = pattern;
  std::ofstream(work / "walk.keys") << kWalkKeys;

  std::vector<fs::path> lessons = {fs::path(QUILL_SOURCE_DIR) / "examples" / "tour"};
  for (const auto& e : fs::directory_iterator(fs::path(QUILL_SOURCE_DIR) / "tests" / "malformed" / "fixtures"))
    lessons.push_back(e.path());
  int traced = 0;
  for (const auto& source : lessons) {
    SCOPED_TRACE(source.filename().string());
    const fs::path lesson = work / source.filename();
    fs::copy(source, lesson);
    const std::string outFile = (work / "out.jsonl").string();
    const std::string traceFile = (work / "trace.txt").string();
    // LeakSanitizer cannot run under a tracer; the sanitizer runs of the
    // other tests look for leaks.
    ProgramRun run = RunProgram({"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq", "-e", kTraced,
                                 "-o", traceFile, QUILLPLAY_BIN, "--headless", "--no-commands", "--keys",
                                 (work / "walk.keys").string(), "--out", outFile, lesson.string()});
    ASSERT_FALSE(run.timedOut);
    EXPECT_LT(run.status, 128) << run.err;
    const std::string trace = ReadFileText(traceFile);
    ASSERT_NE(trace, "") << "strace wrote no trace";
    EXPECT_NE(trace.find(lesson.string()), std::string::npos) << "the trace shows no read of the lesson";
    bool outSeen = false;
    for (const auto& [path, line] : Writes(trace)) {
      EXPECT_EQ(path, outFile) << line;
      outSeen = outSeen || path == outFile;
    }
    // The one write the run makes is seen, so the trace is read right.
    EXPECT_TRUE(outSeen) << trace;
    fs::remove_all(lesson);
    ++traced;
  }
  EXPECT_EQ(traced, static_cast<int>(lessons.size()));
  fs::remove_all(work);
}

}  // namespace
}  // namespace quill::test
