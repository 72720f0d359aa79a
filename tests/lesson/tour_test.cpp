// Our example lessons play to their end: every chapter of examples/, each
// page continued, no error message on any screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "authoring/lint.h"
#include "lesson/lesson_support.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Continues every page (and ends every wait) with Enter, snapping each screen.
std::string EnterThrough(int pages) {
  std::string keys;
  for (int i = 0; i < pages; ++i) keys += "snap\nEnter\n";
  return keys;
}

TEST(Examples, EveryChapterPlaysToItsEnd) {
  const fs::path examples = fs::path(QUILL_SOURCE_DIR) / "examples";
  int chapters = 0;
  for (const auto& lesson : fs::directory_iterator(examples)) {
    if (!lesson.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(lesson.path())) {
      if (file.path().extension() != ".chp") continue;
      SCOPED_TRACE(file.path().string());
      ++chapters;
      // Each chapter as the first chapter of a lesson of its own, beside the
      // other files of its folder.
      std::map<std::string, std::string> files;
      for (const auto& other : fs::directory_iterator(lesson.path()))
        if (other.path().extension() != ".chp") files[other.path().filename().string()] = ReadFile(other.path());
      files["$yk.chp"] = ReadFile(file.path());
      HeadlessRun run = RunHeadless(MakeLessonDir(files), EnterThrough(60));
      EXPECT_EQ(run.exitCode, 0) << run.stderrText;
      ASSERT_FALSE(run.Snaps().empty());
      for (const auto& snap : run.Snaps()) {
        EXPECT_EQ(ScreenText(snap).find("ERROR"), std::string::npos) << ScreenText(snap);
      }
      // The last screen before the end is the closing screen.
      const auto snaps = run.Snaps();
      EXPECT_NE(ScreenText(snaps[snaps.size() - 2]).find("Made with QUILLMARK"), std::string::npos)
          << ScreenText(snaps[snaps.size() - 2]);
    }
  }
  EXPECT_GE(chapters, 1);
}

// The tour's help and hypertext files are built from the YAML sources beside
// them; the files in the tree must be what the sources build.
TEST(Examples, TourTopicFilesMatchTheirSources) {
  const fs::path tour = fs::path(QUILL_SOURCE_DIR) / "examples" / "tour";
  const auto out = MakeLessonDir({});
  for (auto [source, built] : {std::pair{"help.yaml", "$yk.hlp"}, {"glossary.yaml", "$yk.hyp"}}) {
    SCOPED_TRACE(source);
    const fs::path target = out / built;
    const std::string cmd = std::string("'") + QUILLMARK_BIN + "' build '" + (tour / source).string() +
                            "' -o '" + target.string() + "' >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
    EXPECT_EQ(ReadFile(target), ReadFile(tour / built))
        << "rebuild it: quillmark build " << source << " -o '" << built << "'";
  }
}

// Our lessons are clean: lint finds nothing in them but the host commands
// they show (text in its own background colour, for one, would be unseen).
TEST(Examples, LintFindsOnlyTheirHostCommands) {
  const fs::path examples = fs::path(QUILL_SOURCE_DIR) / "examples";
  for (const auto& lesson : fs::directory_iterator(examples)) {
    if (!lesson.is_directory()) continue;
    for (const auto& f : authoring::LintLesson(lesson.path()))
      EXPECT_EQ(f.message.rfind("host command ", 0), 0u) << authoring::FormatFinding(f);
  }
}

}  // namespace
}  // namespace quill::test
