// "#GT" played by the real player on the headless host: which screen a key
// finds, what the screen covers and leaves alone, and the failures.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "files/quiz_file.h"
#include "files/screen_library.h"
#include "support/chapter_writer.h"
#include "support/headless_run.h"

namespace quill::test {
namespace {

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Screen k is filled with the letter 'a' + k - 1 in the attribute 0x10 + k.
Bytes Image(int k) {
  Bytes image(kScreenUnit);
  for (size_t i = 0; i < kScreenUnit; i += 2) {
    image[i] = static_cast<uint8_t>('a' + k - 1);
    image[i + 1] = static_cast<uint8_t>(0x10 + k);
  }
  return image;
}

Bytes Library(const std::vector<std::string>& names) {
  ScreenLibraryData lib;
  for (size_t i = 0; i < names.size(); ++i) lib.screens.push_back({names[i], Image(static_cast<int>(i) + 1)});
  return ScreenLibraryBytes(lib);
}

// The letter of the screen on show, or '-' when no library screen is.
char ShownScreen(const nlohmann::json& snap) {
  std::string row = RowText(snap, 25);
  char c = row[79];
  return c >= 'a' && c <= 'z' && CellAttr(snap, 80, 25) == 0x10 + (c - 'a' + 1) ? c : '-';
}

bool Shows(const nlohmann::json& snap, const std::string& text) {
  return ScreenText(snap).find(text) != std::string::npos;
}

TEST(LibraryHeadless, TheKeyIsWhatFollowsTheFirstCommaUpperCasedAndMatchedExactly) {
  const Bytes lib = Library({"INTRO", "Lower", "TWICE", "", "A,B", "TWICE", std::string(20, 'L'), "SPACE "});
  struct Case {
    std::string line;
    char shown;  // '-' for "That screen is not on file!"
  };
  const std::vector<Case> cases = {
      {"#GT,INTRO", 'a'},
      {"#GT,intro", 'a'},
      {"#GTintro", 'a'},          // no comma: all of it is the key
      {"#GT,Lower", '-'},         // the key is upper-cased, the name is not
      {"#GT, INTRO", '-'},        // a blank before
      {"#GT,INTRO ", '-'},        // a blank after
      {"#GT,space ", 'h'},        // the blank is part of the stored name
      {"#GT,x,a,b", '-'},
      {"#GTx,a,b", 'e'},          // only the first comma separates
      {"#GT,", 'd'},              // an empty key finds the empty name
      {"#GT,twice", 'f'},         // the later of two equal names
      {"#GT," + std::string(20, 'l'), 'g'},
      {"#GT," + std::string(21, 'l'), '-'},  // longer than any name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto dir = MakeLessonDir({{"$yk.chp", "Before\n" + c.line + "\n#W\n#X\n"}, {"SCREENS.SCR", Str(lib)}});
    HeadlessRun run = RunHeadless(dir, "snap page\nEnter\nsnap after\nEnter\n");
    auto page = run.Snaps("page").at(0);
    EXPECT_EQ(ShownScreen(page), c.shown) << ScreenText(page);
    EXPECT_EQ(Shows(page, "That screen is not on file!"), c.shown == '-');
  }
}

TEST(LibraryHeadless, AScreenCoversEverythingAndLeavesTheCursorAndColours) {
  auto play = [](const std::string& screenLine) {
    auto dir = MakeLessonDir({{"$yk.chp", "#T The title\n#C5,R7\n~Yfirst ~Rred\n" + screenLine + "second\n#W\n#X\n"},
                              {"screens.scr", Str(Library({"ONE", "TWO"}))}});
    return RunHeadless(dir, "snap page\n").Snaps("page").at(0);
  };
  auto page = play("#GT,TWO\n");
  auto plain = play("");
  // The title bar is gone under the screen, and so is the first line.
  EXPECT_EQ(RowText(page, 2), std::string(80, 'b'));
  EXPECT_EQ(CellAttr(page, 1, 1), 0x12);
  EXPECT_EQ(RowText(page, 7).substr(4, 5), "bbbbb");
  // The next line stands where it would have stood without the screen, in
  // the same colours.
  EXPECT_EQ(RowText(page, 8).substr(4, 6), "second") << ScreenText(page);
  EXPECT_EQ(RowText(plain, 8).substr(4, 6), "second") << ScreenText(plain);
  for (int col = 5; col <= 10; ++col) EXPECT_EQ(CellAttr(page, col, 8), CellAttr(plain, col, 8)) << col;
}

TEST(LibraryHeadless, ANameNotOnFileWaitsTwentySecondsAndTheChapterGoesOn) {
  auto dir = MakeLessonDir({{"$yk.chp", "#GT,NONE\nAfter\n#W\n#X\n"}, {"SCREENS.SCR", Str(Library({"ONE"}))}});
  HeadlessRun run = RunHeadless(dir, "snap wait\nwait 30000\nsnap page\n");
  EXPECT_TRUE(Shows(run.Snaps("wait").at(0), "That screen is not on file!"));
  auto page = run.Snaps("page").at(0);
  EXPECT_TRUE(Shows(page, "After"));
  // The pause bar's first check came once the 20 s (199 steps of 100 ms)
  // were over.
  HeadlessRun timed = RunHeadless(dir, "", 19000);
  EXPECT_FALSE(Shows(timed.Snaps("max-time").at(0), "After"));
}

TEST(LibraryHeadless, AMissingOrMalformedLibraryEndsTheChapter) {
  QuizData quiz;
  quiz.pairs = {{"a", "b"}};
  Bytes many = Library({"ONE"});
  many[4] = 101;
  struct Case {
    std::string what;
    std::map<std::string, std::string> files;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing", {}, "ERROR - Unable to find the file SCREENS.SCR."},
      {"another kind", {{"SCREENS.SCR", Str(QuizFileBytes(quiz))}}, "ERROR - The file is not in the correct format."},
      {"101 names", {{"SCREENS.SCR", Str(many)}}, "ERROR - The file is not in the correct format."},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    c.files["$yk.chp"] = "#GT,ONE\nnever shown\n#W\n#X\n";
    auto dir = MakeLessonDir(c.files);
    HeadlessRun early = RunHeadless(dir, "", 5000);
    auto message = early.Snaps("max-time").at(0);
    EXPECT_EQ(RowText(message, 1).substr(0, c.message.size()), c.message);
    HeadlessRun run = RunHeadless(dir, "wait 15000\nsnap closing\n");
    EXPECT_EQ(run.exitCode, 0);
    for (const auto& snap : run.Snaps()) EXPECT_FALSE(Shows(snap, "never shown"));
    EXPECT_TRUE(Shows(run.Snaps("closing").at(0), "Made with QUILLMARK"));
  }
}

TEST(LibraryHeadless, AScreenPastTheEndOfTheFileIsError100) {
  Bytes lib = Library({"ONE", "TWO"});
  lib.resize(lib.size() - 1);
  auto dir = MakeLessonDir({{"$yk.chp", "#GT,ONE\n#W\n#GT,TWO\n#W\n#X\n"}, {"SCREENS.SCR", Str(lib)}});
  HeadlessRun run = RunHeadless(dir, "snap one\nEnter\n");
  EXPECT_EQ(ShownScreen(run.Snaps("one").at(0)), 'a');
  EXPECT_EQ(run.exitCode, 100);
}

TEST(LibraryHeadless, ACompiledChapterReadsOnAfterTheScreen) {
  auto dir = MakeLessonDir({{"$yk.bin", CompileForTest({"#GT,ONE", "#C1,R3", "after", "#W", "#X"})},
                            {"SCREENS.SCR", Str(Library({"ONE"}))}});
  HeadlessRun run = RunHeadless(dir, "snap page\n");
  auto page = run.Snaps("page").at(0);
  EXPECT_EQ(RowText(page, 3).substr(0, 5), "after");
  EXPECT_EQ(RowText(page, 4), std::string(80, 'a'));
}

}  // namespace
}  // namespace quill::test
