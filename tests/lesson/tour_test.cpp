// Our example lessons play to their end: every chapter of examples/, each
// page continued, no error message on any screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "authoring/lint.h"
#include "lesson/lesson_support.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

// Continues every page (and ends every wait) with Enter, snapping each
// screen. Each Enter comes after an End, which a pause bar ignores and a
// chapter menu takes to light QUIT: a lesson with a menu ends there too.
std::string EnterThrough(int pages) {
  std::string keys;
  for (int i = 0; i < pages; ++i) keys += "snap\nEnd\nEnter\n";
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
        if (other.path().extension() != ".chp") files[other.path().filename().string()] = ReadFileBytes(other.path());
      files["$yk.chp"] = ReadFileBytes(file.path());
      // A chapter that needs more than Enter (answers to type, a quiz to
      // finish) has its key script beside it.
      fs::path keysFile = file.path();
      keysFile.replace_extension(".keys");
      const std::string keys = fs::exists(keysFile) ? ReadFileBytes(keysFile) : EnterThrough(60);
      HeadlessRun run = RunHeadless(MakeLessonDir(files), keys);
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

// The typed files of the tour are built from the YAML sources beside it:
// every source must build one of the files exactly, and every typed file
// must be what one of the sources builds. A compiled chapter must be what
// quillmark compiles from the text chapter of the same name.
TEST(Examples, EveryTourBinaryIsWhatQuillmarkBuildsFromItsSource) {
  const fs::path tour = fs::path(QUILL_SOURCE_DIR) / "examples" / "tour";
  const auto out = MakeLessonDir({});
  auto run = [](const std::string& cmd) {
    const int raw = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
  };
  const std::string quillmark = std::string("'") + QUILLMARK_BIN + "'";

  std::map<std::string, std::string> binaries;  // file name -> bytes
  for (const auto& file : fs::directory_iterator(tour)) {
    const std::string bytes = ReadFileBytes(file.path());
    if (bytes.size() >= 4 && bytes[0] == 3) binaries[file.path().filename().string()] = bytes;
  }
  int sources = 0;
  for (const auto& file : fs::directory_iterator(tour)) {
    const fs::path src = file.path();
    const std::string name = src.filename().string();
    if (src.extension() == ".yaml") {
      SCOPED_TRACE(name);
      ++sources;
      const fs::path built = out / (name + ".out");
      ASSERT_TRUE(run(quillmark + " build '" + src.string() + "' -o '" + built.string() + "'")) << name;
      const std::string bytes = ReadFileBytes(built);
      auto same = std::find_if(binaries.begin(), binaries.end(), [&](const auto& b) { return b.second == bytes; });
      if (same == binaries.end()) {
        ADD_FAILURE() << name << " builds no file of the tour as it stands: rebuild its file with "
                      << "quillmark build " << name << " -o FILE";
        continue;
      }
      binaries.erase(same);
    } else if (src.extension() == ".bin") {
      SCOPED_TRACE(name);
      const fs::path text = tour / (src.stem().string() + ".chp");
      ASSERT_TRUE(fs::exists(text)) << name << " has no text chapter beside it";
      const fs::path built = out / name;
      ASSERT_TRUE(run(quillmark + " compile '" + text.string() + "' -o '" + built.string() + "'"));
      EXPECT_EQ(ReadFileBytes(built), ReadFileBytes(src)) << "recompile it: quillmark compile " << text.filename();
      binaries.erase(name);
    }
  }
  for (const auto& [name, bytes] : binaries) ADD_FAILURE() << name << " is built by none of the sources";
  EXPECT_GE(sources, 4);
  // Each source builds its file under the name the tour has.
  EXPECT_TRUE(run(quillmark + " build --check '" + tour.string() + "'")) << "quillmark build --check examples/tour";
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
