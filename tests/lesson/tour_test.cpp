// Our example lessons play to their end: every chapter of examples/, each
// page continued, no error message on any screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "authoring/lint.h"
#include "lesson/lesson_support.h"
#include "toolkit/cp437.h"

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

// What reads like a fault of the player on a screen of our lessons, or "":
// a word drawn in two colours, brown on blue (yellow made "bright" again),
// or a stripe of text on the normal blue across something of another
// background.
std::string SlipOf(const nlohmann::json& snap) {
  for (int row = 1; row <= 25; ++row) {
    const std::string text = RowText(snap, row);
    // The row's characters by column; only ASCII letters matter here.
    std::string cells;
    for (size_t at = 0; at < text.size();) {
      const auto c = DecodeUtf8(text, at);
      cells += c && *c < 128 ? static_cast<char>(*c) : '?';
    }
    cells.resize(80, ' ');
    auto letter = [&](int col) { return std::isalpha(static_cast<unsigned char>(cells[col - 1])) != 0; };
    const std::string where = "row " + std::to_string(row) + ": " + text;
    for (int col = 1; col <= 80; ++col) {
      const int attr = CellAttr(snap, col, row);
      const size_t wordStart = cells.find_last_of(' ', col - 1) + 1;
      if (attr == 0x16 && letter(col) && cells.compare(wordStart, 5, "brown") != 0)
        return "brown on blue at column " + std::to_string(col) + ", " + where;
      if (col > 1 && letter(col) && letter(col - 1) && attr != CellAttr(snap, col - 1, row))
        return "a word in two colours at column " + std::to_string(col) + ", " + where;
    }
    // Text on the normal blue across something of one other background.
    auto bg = [&](int col) { return CellAttr(snap, col, row) >> 4 & 7; };
    for (int col = 2; col < 80; ++col) {
      if (bg(col) != 1 || bg(col - 1) == 1) continue;
      int end = col;
      bool words = false;
      for (; end <= 80 && bg(end) == 1; ++end) words = words || letter(end);
      if (words && end <= 80 && bg(col - 1) == bg(end))
        return "text on blue across another background from column " + std::to_string(col) + ", " + where;
      col = end;
    }
  }
  return "";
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
        EXPECT_EQ(SlipOf(snap), "") << ScreenText(snap);
      }
      // The last screen before the end is the closing screen.
      const auto snaps = run.Snaps();
      EXPECT_NE(ScreenText(snaps[snaps.size() - 2]).find("Made with QUILLMARK"), std::string::npos)
          << ScreenText(snaps[snaps.size() - 2]);
    }
  }
  EXPECT_GE(chapters, 1);
}

// The drawing chapter's boxes: the box that leaves its border out shows its
// colours and no border, and the line after the pop-up note lines up with
// the page's text.
TEST(Examples, TheDrawingChaptersBoxesReadAsTheTextSays) {
  const fs::path tour = fs::path(QUILL_SOURCE_DIR) / "examples" / "tour";
  std::map<std::string, std::string> files;
  for (const auto& f : fs::directory_iterator(tour)) files[f.path().filename().string()] = ReadFileBytes(f.path());
  files["$yk.chp"] = files["DRAWING.chp"];
  HeadlessRun run = RunHeadless(MakeLessonDir(files), "Enter\nsnap boxes\nEnter\nwait 3000\nEnter\nsnap after\n");
  const auto boxes = run.Snaps("boxes").at(0);
  const auto [row, col] = std::pair{15, static_cast<int>(RowText(boxes, 13).find("leave its border out")) + 1};
  ASSERT_GT(col, 0) << ScreenText(boxes);
  // The second box, columns 42 to 70 of rows 15 to 20: its own background,
  // blank edges.
  for (int r = row; r <= 20; ++r) {
    EXPECT_EQ(CellAttr(boxes, 42, r) >> 4 & 7, 7) << ScreenText(boxes);
    EXPECT_EQ(CellAttr(boxes, 70, r) >> 4 & 7, 7) << ScreenText(boxes);
  }
  const std::string top = RowText(boxes, 15);
  EXPECT_EQ(top.substr(top.size() - 20).find_first_not_of(' '), std::string::npos) << top;
  const auto after = run.Snaps("after").at(0);
  int pageCol = 0, noteCol = 0;
  for (int r = 4; r <= 24; ++r) {
    const std::string text = RowText(after, r);
    if (text.find("This page stays") != std::string::npos) pageCol = static_cast<int>(text.find_first_not_of(' '));
    if (text.find("More text") != std::string::npos) noteCol = static_cast<int>(text.find_first_not_of(' '));
  }
  EXPECT_GT(pageCol, 0) << ScreenText(after);
  EXPECT_EQ(noteCol, pageCol) << ScreenText(after);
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
