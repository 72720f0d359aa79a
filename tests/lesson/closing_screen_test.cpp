// The closing screen: its layout, its 3 + 60 seconds and what ends them, and
// that it looks the same after a lesson that ended by an error.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lesson/lesson_support.h"
#include "support/run_program.h"

namespace quill::test {
namespace {

const std::string kEndOnly = TextChapter({"#X"});

TEST(ClosingScreen, Layout) {
  auto dir = MakeLessonDir({{"$yk.chp", kEndOnly}});
  HeadlessRun run = RunHeadless(dir, "wait 5000\nsnap closing\n");
  ASSERT_EQ(run.exitCode, 0);
  const auto snap = SnapOf(run, "closing");
  ASSERT_FALSE(snap.is_null());
  EXPECT_EQ(snap.at("t"), 5000);
  EXPECT_FALSE(snap.at("cursorVisible").get<bool>());

  // The message box, white on blue, and its two lines in yellow on blue.
  EXPECT_EQ(RowPart(snap, 1, 1, 1), Glyphs("\xC9"));
  EXPECT_EQ(RowPart(snap, 4, 80, 1), Glyphs("\xBC"));
  EXPECT_EQ(CellAttr(snap, 1, 1), 0x1F);
  EXPECT_EQ(RowPart(snap, 2, 6, 47), "Made with QUILLMARK, the lesson authoring tool.");
  EXPECT_EQ(RowPart(snap, 3, 6, 51), "Get it free with this player: run  quillmark --help");
  EXPECT_EQ(CellAttr(snap, 6, 2), 0x1E);
  EXPECT_EQ(CellAttr(snap, 6, 3), 0x1E);

  // The dark-shade background, blue on black.
  for (auto [col, row] : {std::pair{1, 5}, {80, 25}, {1, 25}, {8, 17}, {71, 6}, {25, 24}, {54, 18}}) {
    EXPECT_EQ(RowPart(snap, row, col, 1), Glyphs("\xB2")) << col << "," << row;
    EXPECT_EQ(CellAttr(snap, col, row), 0x01) << col << "," << row;
  }

  // The logo: 64 x 11 from (7, 6) in white on red, framed, block letters.
  EXPECT_EQ(RowPart(snap, 6, 7, 1), Glyphs("\xC9"));
  EXPECT_EQ(RowPart(snap, 6, 70, 1), Glyphs("\xBB"));
  EXPECT_EQ(RowPart(snap, 16, 7, 1), Glyphs("\xC8"));
  EXPECT_EQ(RowPart(snap, 16, 70, 1), Glyphs("\xBC"));
  std::string art;
  for (int row = 6; row <= 16; ++row) {
    for (int col = 7; col <= 70; ++col) EXPECT_EQ(CellAttr(snap, col, row), 0x4F) << col << "," << row;
    art += RowPart(snap, row, 8, 62);
  }
  EXPECT_NE(art.find(Glyphs("\xDB")), std::string::npos);
  EXPECT_NE(art.find(Glyphs("\xB0")), std::string::npos);
  // Its shadow in black.
  for (auto [col, row] : {std::pair{71, 7}, {72, 7}, {71, 17}, {72, 17}, {9, 17}, {40, 17}}) {
    EXPECT_EQ(RowPart(snap, row, col, 1), Glyphs("\xDB")) << col << "," << row;
    EXPECT_EQ(CellAttr(snap, col, row), 0x00) << col << "," << row;
  }

  // The contact block: 29 x 6 from (25, 18), black on cyan, and its shadow.
  EXPECT_EQ(RowPart(snap, 18, 25, 1), Glyphs("\xC9"));
  EXPECT_EQ(RowPart(snap, 23, 53, 1), Glyphs("\xBC"));
  EXPECT_EQ(RowPart(snap, 21, 25, 29), Glyphs("\xBA") + std::string(27, ' ') + Glyphs("\xBA"));
  for (int row = 18; row <= 23; ++row)
    for (int col = 25; col <= 53; ++col) EXPECT_EQ(CellAttr(snap, col, row), 0x30) << col << "," << row;
  EXPECT_EQ(RowPart(snap, 24, 26, 29), [] {
    std::string s;
    for (int i = 0; i < 29; ++i) s += Glyphs("\xDF");
    return s;
  }());
  for (int row = 19; row <= 23; ++row) {
    EXPECT_EQ(RowPart(snap, row, 54, 1), Glyphs("\xDD")) << row;
    EXPECT_EQ(CellAttr(snap, 54, row), 0x00) << row;
  }

  // It ends cleared in white on blue with the cursor shown again.
  const auto& last = run.LastSnap();
  EXPECT_EQ(last.at("label"), "exit");
  EXPECT_TRUE(last.at("cursorVisible").get<bool>());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(last, row), std::string(80, ' ')) << row;
    EXPECT_EQ(CellAttr(last, 1, row), 0x1F) << row;
    EXPECT_EQ(CellAttr(last, 80, row), 0x1F) << row;
  }
}

struct TimingCase {
  std::string script;
  int64_t exitAt;
};
std::ostream& operator<<(std::ostream& os, const TimingCase& c) { return os << '"' << c.script << '"'; }

class ClosingTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ClosingTiming, EndsWhenItShould) {
  auto dir = MakeLessonDir({{"$yk.chp", kEndOnly}});
  HeadlessRun run = RunHeadless(dir, GetParam().script);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ExitEvent(run).value("t", -1), GetParam().exitAt);
  EXPECT_EQ(ExitEvent(run).value("code", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingTiming,
    ::testing::Values(
        // Nothing pressed: 3 s fixed, then 599 steps of 100 ms.
        TimingCase{"", kClosingMs},
        // A key during the fixed 3 s does not shorten them; it ends the wait
        // after its first step.
        TimingCase{"wait 1000\nEnter\n", 3100},
        TimingCase{"Enter\n", 3100},
        TimingCase{"wait 10000\ncode 65\n", 10000},
        TimingCase{"wait 10050\nSpace\n", 10100},
        // A right click ends the wait; one during the fixed 3 s is forgotten
        // when the wait starts.
        TimingCase{"wait 8000\nclick right\n", 8000},
        TimingCase{"wait 1000\nclick right\n", kClosingMs},
        // A left click never ends it.
        TimingCase{"wait 8000\nclick left\n", kClosingMs}));

// A folder that holds no first chapter is no lesson: the player says so
// before it shows anything, rather than play the missing-file report and the
// closing screen.
TEST(ClosingScreen, NotShownForAFolderWithoutALesson) {
  for (const auto& files : {std::map<std::string, std::string>{},
                            std::map<std::string, std::string>{{"notes.txt", "not a chapter\n"},
                                                               {"$yk.hlp", "help\n"}}}) {
    auto dir = MakeLessonDir(files);
    const ProgramRun run = RunProgram({QUILLPLAY_BIN, "--headless", dir.string()}, 5000);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "nothing shown";
    EXPECT_EQ(run.err, "quillplay: " + dir.string() +
                           " holds no lesson: the player starts with $yk.chp or $yk.bin\n");
  }
  // Either form of the first chapter, named in any case, is a lesson.
  for (const char* name : {"$YK.CHP", "$yk.Bin"}) {
    auto dir = MakeLessonDir({{name, kEndOnly}});
    const ProgramRun run = RunProgram({QUILLPLAY_BIN, "--headless", dir.string()}, 5000);
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
  }
}

TEST(ClosingScreen, AWrongKindOfFirstChapterIsSkipped) {
  auto dir = MakeLessonDir({{"$yk.chp", std::string("\x03MNU", 4) + "menu bytes"}});
  auto early = RunHeadless(dir, "", 5000);
  EXPECT_EQ(RowPart(SnapOf(early, "max-time"), 1, 1, 46), "ERROR - The file is not in the correct format.");
  auto run = RunHeadless(dir, "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ExitEvent(run).value("t", -1), 10000 + kClosingMs);
}

}  // namespace
}  // namespace quill::test
