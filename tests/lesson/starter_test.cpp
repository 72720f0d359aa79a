// The starter lesson of `quillmark new`: it lints clean, nothing in it is
// stale, and it plays through both chapters to its closing screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/lint.h"
#include "lesson/lesson_support.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

// The status and standard output of quillmark with `args`.
std::pair<int, std::string> Quillmark(const std::string& args) {
  const std::string cmd = std::string("'") + QUILLMARK_BIN + "' " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

constexpr const char* kKeys = R"(Enter
# The chapter menu: the first chapter.
snap menu
Enter
snap text
Enter
snap picture
Enter
snap library page
Enter
snap library screen
Enter
# Back at the menu: the second chapter.
Down
Enter
snap questions
Enter
# The quiz, one try a pair: "the k-th animal, then the first sound".
Enter
Enter
Space
Enter
Enter
Space
Space
Enter
Enter
snap quiz results
Enter
Enter
# The test's general hint, then two tries a question; Enters left over
# fall on the typed answer, where an empty line is asked again.
Enter
Enter
Enter
Enter
Enter
Enter
snap typed answer
type Jupiter
Enter
snap verdict
Enter
# The menu again: QUIT.
End
Enter
snap closing
Enter
)";

TEST(Starter, LintsCleanIsNotStaleAndPlaysToItsClosingScreen) {
  const fs::path dir = MakeLessonDir({}) / "lesson";
  auto [status, out] = Quillmark("new '" + dir.string() + "'");
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "wrote a new lesson of 16 files in " + dir.string() + "; play it with: quillplay " +
                     dir.string() + "\n");

  EXPECT_TRUE(authoring::LintLesson(dir).empty());
  std::tie(status, out) = Quillmark("build --check '" + dir.string() + "'");
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "");

  // A snapshot before every key, so that every screen is seen.
  std::string keys;
  for (size_t at = 0, end; at < std::strlen(kKeys); at = end + 1) {
    end = std::string_view(kKeys).find('\n', at);
    const std::string line(kKeys + at, end - at);
    if (line.rfind("snap", 0) != 0 && line.rfind("#", 0) != 0) keys += "snap\n";
    keys += line + "\n";
  }
  HeadlessRun run = RunHeadless(dir, keys);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  // Every page of both chapters was shown, in order, and none holds an error.
  std::vector<std::string> titles;  // each title bar's text, when it changes
  for (const auto& snap : run.Snaps()) {
    const std::string screen = ScreenText(snap);
    EXPECT_EQ(screen.find("ERROR"), std::string::npos) << screen;
    // The title bar's row without its frame and blanks.
    std::string title = RowText(snap, 2);
    for (const std::string edge : {"\xE2\x95\x91", " "}) {
      while (title.rfind(edge, 0) == 0) title.erase(0, edge.size());
      while (title.size() >= edge.size() && title.compare(title.size() - edge.size(), edge.size(), edge) == 0)
        title.resize(title.size() - edge.size());
    }
    if (titles.empty() || titles.back() != title) titles.push_back(title);
  }
  std::string all;
  for (const auto& t : titles) all += t + "\n";
  size_t at = 0;
  for (const char* expected : {"Text and words", "A small picture", "A screen from the library",
                               "A matching quiz", "Animal sounds", "A test", "A typed answer",
                               "Made with QUILLMARK"}) {
    at = all.find(expected, at);
    ASSERT_NE(at, std::string::npos) << expected << " is not among, in order:\n" << all;
  }
  // The library screen covered the display.
  EXPECT_NE(ScreenText(run.Snaps("library screen").at(0)).find("A screen from the library"), std::string::npos);
  const auto snaps = run.Snaps();
  ASSERT_GE(snaps.size(), 2u);
  EXPECT_NE(ScreenText(snaps[snaps.size() - 2]).find("Made with QUILLMARK"), std::string::npos)
      << ScreenText(snaps[snaps.size() - 2]);

  // A folder that holds anything is never written into.
  std::tie(status, out) = Quillmark("new '" + dir.string() + "'");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, dir.string() + ": error: is not empty; a new lesson goes into a new or an empty folder\n");
}

}  // namespace
}  // namespace quill::test
