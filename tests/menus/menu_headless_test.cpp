// The chapter menu played by the real player on the headless host: "#M" in
// both chapter forms, the menu page and its loop, and the failures that end
// a chapter or the whole lesson.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "support/chapter_writer.h"
#include "support/headless_run.h"

namespace quill::test {
namespace {

constexpr const char* kClosing = "Made with QUILLMARK";

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

MenuData MenuOf(int chapters) {
  MenuData m;
  m.title = "Main menu";
  m.heading1 = "Pick a chapter";
  m.heading2 = "and press Enter";
  for (int i = 1; i <= chapters; ++i)
    m.items.push_back({"Chapter " + std::to_string(i), "CH" + std::to_string(i)});
  return m;
}

// A lesson whose first chapter loads MAIN.MNU, with chapters CH1..CHn that
// each show "In chapter k" and end at their pause.
std::map<std::string, std::string> MenuLesson(const MenuData& m, const std::string& first = "#MMAIN\n#X\n") {
  std::map<std::string, std::string> files = {{"$yk.chp", first}, {"MAIN.MNU", Str(MenuFileBytes(m))}};
  for (size_t i = 1; i <= m.items.size(); ++i)
    files["CH" + std::to_string(i) + ".chp"] = "In chapter " + std::to_string(i) + "\n#W\n#X\n";
  return files;
}

bool Shows(const nlohmann::json& snap, const std::string& text) {
  return ScreenText(snap).find(text) != std::string::npos;
}

// The screen column of a byte position in a row's UTF-8 text.
int ColumnOf(const std::string& line, size_t bytes) {
  int col = 1;
  for (size_t i = 0; i < bytes; ++i)
    if ((static_cast<uint8_t>(line[i]) & 0xC0) != 0x80) ++col;
  return col;
}

// The row and column of `text` on the screen, {0, 0} when it is not there.
std::pair<int, int> Find(const nlohmann::json& snap, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    std::string line = RowText(snap, row);
    auto at = line.find(text);
    if (at != std::string::npos) return {row, ColumnOf(line, at)};
  }
  return {0, 0};
}

// The lit caption: the cells behind the ► marker in the colours of the one
// right behind it, trailing blanks dropped.
std::string Lit(const nlohmann::json& snap) {
  auto [row, col] = Find(snap, "►");
  if (row == 0) return "";
  std::string line = RowText(snap, row);
  size_t at = line.find("►") + std::string("►").size();
  int attr = CellAttr(snap, col + 1, row);
  std::string out;
  for (int c = col + 1; c <= 80 && CellAttr(snap, c, row) == attr; ++c) out += line[at + (c - col - 1)];
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

// The screen while a file error stands on it: the run is stopped by the
// clock 5 s into the 10 s message.
nlohmann::json MessageOf(const std::map<std::string, std::string>& files, const std::string& keys) {
  HeadlessRun run = RunHeadless(MakeLessonDir(files), keys, 5000);
  auto snaps = run.Snaps("max-time");
  return snaps.empty() ? nlohmann::json() : snaps.at(0);
}

TEST(MenuHeadless, TheMenuPageAfterTheFirstChapterAndItsColumns) {
  struct Case {
    int chapters;
    int columns;
  };
  for (Case c : {Case{0, 1}, Case{5, 1}, Case{6, 2}, Case{9, 2}}) {
    SCOPED_TRACE(std::to_string(c.chapters) + " chapters");
    HeadlessRun run = RunHeadless(MakeLessonDir(MenuLesson(MenuOf(c.chapters))), "snap menu\nEsc\nEnter\nsnap closing\n");
    auto menu = run.Snaps("menu").at(0);
    EXPECT_TRUE(Shows(run.Snaps("closing").at(0), kClosing));
    EXPECT_NE(RowText(menu, 2).find("Main menu"), std::string::npos) << ScreenText(menu);
    auto [headRow, headCol] = Find(menu, "Pick a chapter");
    EXPECT_EQ(headRow, 11) << ScreenText(menu);
    auto [quitRow, quitCol] = Find(menu, "QUIT");
    // Items follow row by row under the headings and a blank row.
    int rows = (c.chapters + 1 + c.columns - 1) / c.columns;
    EXPECT_EQ(quitRow, 14 + rows - 1) << ScreenText(menu);
    if (c.chapters > 0) {
      auto [firstRow, firstCol] = Find(menu, "Chapter 1");
      EXPECT_EQ(firstRow, 14);
      EXPECT_EQ(quitCol, c.chapters % c.columns == 0 ? firstCol : Find(menu, "Chapter 2").second);
      if (c.columns == 2) {
        EXPECT_EQ(Find(menu, "Chapter 2").first, 14);
      }
    }
    EXPECT_EQ(Lit(menu), c.chapters == 0 ? "QUIT" : "Chapter 1");
    // Esc moved to QUIT, Enter ended the lesson with its closing screen.
    EXPECT_EQ(run.exitCode, 0);
  }
}

TEST(MenuHeadless, AChosenChapterRunsAndTheMenuComesBackOnIt) {
  HeadlessRun run = RunHeadless(MakeLessonDir(MenuLesson(MenuOf(3))),
                                "Down\nEnter\nsnap chapter\nEnter\nsnap back\nEnter\nsnap again\nEnter\n"
                                "Esc\nsnap quit\nEnter\nsnap closing\n");
  EXPECT_TRUE(Shows(run.Snaps("chapter").at(0), "In chapter 2"));
  auto back = run.Snaps("back").at(0);
  EXPECT_EQ(Lit(back), "Chapter 2") << ScreenText(back);
  EXPECT_NE(RowText(back, 2).find("Main menu"), std::string::npos);
  EXPECT_FALSE(Shows(back, "In chapter 2")) << "the page was not drawn afresh";
  EXPECT_TRUE(Shows(run.Snaps("again").at(0), "In chapter 2"));
  EXPECT_EQ(Lit(run.Snaps("quit").at(0)), "QUIT");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Shows(run.Snaps("closing").at(0), kClosing));
}

TEST(MenuHeadless, AChapterFileAddedDuringTheLessonIsFound) {
  // The first chapter's host command writes chapter 2 under a name in other
  // letters, after the folder was listed for the first chapter and the menu.
  auto files = MenuLesson(MenuOf(2), "#MMAIN\n#Ucp,late.txt Ch2.chp\n#X\n");
  files.erase("CH2.chp");
  files["late.txt"] = "Added during the lesson\n#W\n#X\n";
  HeadlessRun run = RunHeadless(MakeLessonDir(files), "Down\nEnter\nsnap chapter\n", 3600000,
                                CommandConsent::All);
  auto chapter = run.Snaps("chapter").at(0);
  EXPECT_TRUE(Shows(chapter, "Added during the lesson")) << ScreenText(chapter);
}

TEST(MenuHeadless, TheMenuPageColoursAndAnEmptyTitleKeepTheLastTitle) {
  MenuData m = MenuOf(2);
  m.title.clear();
  m.pageBg = 2;
  m.highlightFg = 14;
  m.highlightBg = 5;
  m.itemFg = 11;
  m.boxBg = 3;
  m.frameFg = 12;
  m.frameStyle = 1;
  HeadlessRun run = RunHeadless(MakeLessonDir(MenuLesson(m, "#T The tour\n#MMAIN\n#X\n")), "snap menu\n");
  auto menu = run.Snaps("menu").at(0);
  EXPECT_NE(RowText(menu, 2).find("The tour"), std::string::npos) << ScreenText(menu);
  EXPECT_EQ(CellAttr(menu, 1, 20) >> 4, 2) << "the page background";
  auto [row, col] = Find(menu, "Chapter 1");
  EXPECT_EQ(CellAttr(menu, col, row), 5 * 16 + 14) << "the lit item";
  EXPECT_EQ(CellAttr(menu, col - 1, row), 3 * 16 + 12) << "the marker, in the frame colour";
  EXPECT_EQ(CellAttr(menu, col, row + 1), 3 * 16 + 11) << "an item";
  EXPECT_EQ(RowText(menu, 10).find("┌") != std::string::npos, true) << ScreenText(menu);
}

// The menu page clears the screen in its own background and leaves the
// lesson's colours as they were: a chosen chapter writes in them, and the
// report of a chapter that is missing clears the screen in them.
TEST(MenuHeadless, TheMenuPageLeavesTheLessonsColoursAsTheyWere) {
  MenuData m = MenuOf(2);
  m.pageBg = 2;
  auto files = MenuLesson(m);
  files["CH1.chp"] = "Hello\n#W\n#X\n";
  files.erase("CH2.chp");
  auto dir = MakeLessonDir(files);

  HeadlessRun run = RunHeadless(dir, "snap menu\nEnter\nsnap chapter\n");
  auto menu = run.Snaps("menu").at(0);
  EXPECT_EQ(CellAttr(menu, 1, 20), 0x27) << "the page is cleared in its background";
  auto chapter = run.Snaps("chapter").at(0);
  auto [row, col] = Find(chapter, "Hello");
  ASSERT_GT(row, 0) << ScreenText(chapter);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CellAttr(chapter, col + i, row), 0x07) << "Hello, letter " << i;

  // CH2 is missing: its report stands on a screen cleared in the lesson's
  // colours.
  auto missing = MessageOf(files, "Down\nEnter\n");
  ASSERT_FALSE(missing.is_null());
  EXPECT_NE(RowText(missing, 1).find("ERROR - Unable to find the file CH2."), std::string::npos)
      << ScreenText(missing);
  EXPECT_EQ(CellAttr(missing, 1, 1), 0x07);
  EXPECT_EQ(CellAttr(missing, 40, 12), 0x07);
}

TEST(MenuHeadless, TheMouseMovesOneRowOrItemWithoutWrappingAndClicksChoose) {
  HeadlessRun run = RunHeadless(MakeLessonDir(MenuLesson(MenuOf(6))),
                                "mouse up\nmouse left\nsnap corner\n"
                                "mouse right\nmouse right\nsnap right\n"
                                "mouse down\nmouse down\nmouse down\nmouse down\nsnap bottom\n"
                                "Right\nsnap wrapped\n"
                                "mouse up\nclick left\nsnap chapter\n");
  EXPECT_EQ(Lit(run.Snaps("corner").at(0)), "Chapter 1");
  EXPECT_EQ(Lit(run.Snaps("right").at(0)), "Chapter 2");
  EXPECT_EQ(Lit(run.Snaps("bottom").at(0)), "Chapter 6");
  // The keys wrap: Right from the last item goes to the first.
  EXPECT_EQ(Lit(run.Snaps("wrapped").at(0)), "QUIT");
  EXPECT_TRUE(Shows(run.Snaps("chapter").at(0), "In chapter 5"));
}

// Typed characters that share their KeyCode with the mouse or an extended
// key are characters only: from Chapter 2 a typed é does not move left as
// the mouse does, a typed à does not choose as a left click does, a typed ╨
// is not Down.
TEST(MenuHeadless, TypedCharactersAreNeitherTheMouseNorTheExtendedKeys) {
  struct Case {
    std::string keys;
    std::string lit;  // "" when a chapter ran
  };
  const Case cases[] = {
      {"type \u00e9\n", "Chapter 2"},       {"mouse left\n", "Chapter 1"},
      {"type \u00fc\n", "Chapter 2"},       {"mouse down\n", "Chapter 4"},
      {"type \u00c7\u00e2\n", "Chapter 2"}, {"mouse up\nmouse right\n", "Chapter 2"},
      {"type \u00e4\n", "Chapter 2"},       {"click right\n", "QUIT"},
      {"type \u2568\n", "Chapter 2"},       {"Down\n", "Chapter 4"},
      {"type \u2567\n", "Chapter 2"},       {"End\n", "QUIT"},
      {"type \u00e0\n", "Chapter 2"},       {"click left\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HeadlessRun run = RunHeadless(MakeLessonDir(MenuLesson(MenuOf(6))), "Right\n" + c.keys + "snap after\n");
    auto after = run.Snaps("after").at(0);
    if (c.lit.empty()) {
      EXPECT_TRUE(Shows(after, "In chapter 2")) << ScreenText(after);
    } else {
      EXPECT_EQ(Lit(after), c.lit) << ScreenText(after);
    }
  }
}

TEST(MenuHeadless, TheMenuNameIsTheBaseNameWithTheMenuExtension) {
  for (const char* line : {"#MMAIN", "#MMAIN.XYZ", "#Mmain", "#MC:\\LESSONS\\main.xyz", "#Mdir/MAIN.MNU"}) {
    SCOPED_TRACE(line);
    auto files = MenuLesson(MenuOf(1), std::string(line) + "\n#X\n");
    HeadlessRun run = RunHeadless(MakeLessonDir(files), "snap menu\n");
    EXPECT_EQ(Lit(run.Snaps("menu").at(0)), "Chapter 1");
  }
}

TEST(MenuHeadless, ASecondMenuLineEndsItsChapterWhereverItStands) {
  // In the first chapter: the first menu stays.
  auto files = MenuLesson(MenuOf(1), "#MMAIN\n#MMAIN\nnever shown\n#W\n#X\n");
  HeadlessRun first = RunHeadless(MakeLessonDir(files), "snap refused\nEnter\nsnap menu\n");
  auto refused = first.Snaps("refused").at(0);
  EXPECT_TRUE(Shows(refused, "Menu has already been created!")) << ScreenText(refused);
  EXPECT_EQ(Lit(first.Snaps("menu").at(0)), "Chapter 1");
  for (const auto& snap : first.Snaps()) EXPECT_FALSE(Shows(snap, "never shown"));

  // In a chapter run from the menu: that chapter ends, the menu comes back.
  files["$yk.chp"] = "#MMAIN\n#X\n";
  files["CH1.chp"] = "In chapter 1\n#MMAIN\nnot shown either\n#W\n#X\n";
  HeadlessRun inner = RunHeadless(MakeLessonDir(files), "Enter\nsnap refused\nwait 20000\nsnap menu\n");
  EXPECT_TRUE(Shows(inner.Snaps("refused").at(0), "Menu has already been created!"))
      << ScreenText(inner.Snaps("refused").at(0));
  EXPECT_EQ(Lit(inner.Snaps("menu").at(0)), "Chapter 1");
  for (const auto& snap : inner.Snaps()) EXPECT_FALSE(Shows(snap, "not shown either"));
  // The message waits 20 seconds unless a key cuts it short.
  EXPECT_GE(inner.Snaps("menu").at(0).value("t", 0), 20000);
}

TEST(MenuHeadless, AMissingOrMalformedMenuEndsTheChapterAndNoMenuFollows) {
  Bytes tenItems = MenuFileBytes(MenuOf(9));
  tenItems[4] = 10;
  QuizData quiz;
  quiz.pairs = {{"a", "b"}};
  struct Case {
    std::string what;
    std::map<std::string, std::string> files;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing", {{"$yk.chp", "#MNOPE\nnever shown\n#X\n"}}, "ERROR - Unable to find the file NOPE.MNU."},
      {"another kind", {{"$yk.chp", "#MMAIN\nnever shown\n#X\n"}, {"MAIN.MNU", Str(QuizFileBytes(quiz))}},
       "ERROR - The file is not in the correct format."},
      {"ten items", {{"$yk.chp", "#MMAIN\nnever shown\n#X\n"}, {"MAIN.MNU", Str(tenItems)}},
       "ERROR - The file is not in the correct format."},
      {"ten items, compiled",
       {{"$yk.bin", CompileItemsForTest({"#M", RawBytes{Str(Bytes(tenItems.begin() + 4, tenItems.end()))},
                                         "never shown", "#X"})}},
       "ERROR - The file is not in the correct format."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto message = MessageOf(c.files, "");
    ASSERT_FALSE(message.is_null());
    EXPECT_EQ(RowText(message, 1).substr(0, c.message.size()), c.message);
    HeadlessRun run = RunHeadless(MakeLessonDir(c.files), "wait 15000\nsnap closing\n");
    for (const auto& snap : run.Snaps()) {
      EXPECT_FALSE(Shows(snap, "never shown"));
      EXPECT_FALSE(Shows(snap, "QUIT"));
    }
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Shows(run.Snaps("closing").at(0), kClosing));
  }
}

TEST(MenuHeadless, AMissingMenuChapterShowsItsErrorAndTheMenuComesBack) {
  auto files = MenuLesson(MenuOf(2));
  files.erase("CH2.chp");
  auto message = MessageOf(files, "Down\nEnter\n");
  ASSERT_FALSE(message.is_null());
  EXPECT_TRUE(Shows(message, "ERROR - Unable to find the file CH2.")) << ScreenText(message);
  HeadlessRun run = RunHeadless(MakeLessonDir(files), "Down\nEnter\nwait 10000\nsnap menu\n");
  EXPECT_EQ(Lit(run.Snaps("menu").at(0)), "Chapter 2");
}

TEST(MenuHeadless, AMenuThatEndsEarlyStopsTheLessonWithError100) {
  Bytes menu = MenuFileBytes(MenuOf(3));
  menu.resize(menu.size() - 5);
  Bytes block(menu.begin() + 4, menu.end());
  for (const auto& files : std::vector<std::map<std::string, std::string>>{
           {{"$yk.chp", "#MMAIN\n#X\n"}, {"MAIN.MNU", Str(menu)}},
           {{"$yk.bin", CompileItemsForTest({"#M", RawBytes{Str(block)}})}}}) {
    HeadlessRun run = RunHeadless(MakeLessonDir(files), "snap\n");
    EXPECT_EQ(run.exitCode, 100);
    for (const auto& snap : run.Snaps()) EXPECT_FALSE(Shows(snap, kClosing));
  }
}

TEST(MenuHeadless, TheCompiledFormReadsOnRightBehindTheEmbeddedMenu) {
  Bytes menu = MenuFileBytes(MenuOf(1));
  std::map<std::string, std::string> files = {
      {"$yk.bin", CompileItemsForTest({"#M", RawBytes{Str(Bytes(menu.begin() + 4, menu.end()))},
                                       "Behind the menu", "#W", "#X"})},
      {"CH1.chp", "In chapter 1\n#W\n#X\n"}};
  HeadlessRun run = RunHeadless(MakeLessonDir(files), "snap page\nEnter\nsnap menu\nEnter\nsnap chapter\n");
  EXPECT_TRUE(Shows(run.Snaps("page").at(0), "Behind the menu"));
  EXPECT_EQ(Lit(run.Snaps("menu").at(0)), "Chapter 1");
  EXPECT_TRUE(Shows(run.Snaps("chapter").at(0), "In chapter 1"));
}

// The question of the last "#QM,A" is carried through the menu into the
// chapter chosen from it: its "#QM,C" goes to that question's continuation,
// not to question 0's.
TEST(MenuHeadless, TheBranchQuestionIsCarriedIntoAChapterChosenFromTheMenu) {
  Bytes menu = MenuFileBytes(MenuOf(1));
  std::map<std::string, std::string> files = {
      {"$yk.bin", CompileItemsForTest({"@Q7", "Which way?", "#QM,A,7,1", "This way", "@1", "#M",
                                       RawBytes{Str(Bytes(menu.begin() + 4, menu.end()))}, "#X"})},
      {"CH1.bin", CompileForTest({"#QM,C,7", "@C0", "wrong continuation", "#W", "#X", "@Q7",
                                  "@C7", "carried", "#W", "#X"})}};
  HeadlessRun run = RunHeadless(MakeLessonDir(files), "Enter\nsnap menu\nEnter\nsnap chapter\n");
  EXPECT_EQ(Lit(run.Snaps("menu").at(0)), "Chapter 1");
  auto chapter = run.Snaps("chapter").at(0);
  EXPECT_TRUE(Shows(chapter, "carried")) << ScreenText(chapter);
  EXPECT_FALSE(Shows(chapter, "wrong continuation")) << ScreenText(chapter);
}

}  // namespace
}  // namespace quill::test
