// quillmark preview end to end: the tour played through by the player, a
// lesson that loops, several lessons at once, and what preview refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "authoring/authoring_support.h"
#include "support/chapter_writer.h"
#include "support/run_program.h"
#include "support/tmux_session.h"

namespace quill::authoring::test {
namespace {

namespace fs = std::filesystem;
using quill::test::ReadFileText;
using quill::test::RunShellCommand;
using quill::test::ShellQuote;
using quill::test::TempLesson;

const std::string kTour = std::string(QUILL_SOURCE_DIR) + "/examples/tour";

std::vector<std::string> Captions(const std::string& html) {
  std::vector<std::string> out;
  const std::regex re("<figcaption>([^<]*)</figcaption>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

std::set<std::string> Pictures(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") out.insert(e.path().filename().string());
  return out;
}

TEST(Preview, TheTourGetsAPagePerWaitEveryChapterAndAnIndexOfThem) {
  TempLesson d;
  auto r = RunQuillmark("preview " + ShellQuote(kTour) + " -o sheet", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string html = ReadFileText(d.Dir() / "sheet/index.html");
  const std::vector<std::string> captions = Captions(html);
  const std::set<std::string> pictures = Pictures(d.Dir() / "sheet");
  ASSERT_EQ(captions.size(), pictures.size());
  for (const auto& p : pictures) EXPECT_NE(html.find("<img src=\"" + p + "\""), std::string::npos) << p;

  // The first page, the chapter menu, then every chapter of it once, in
  // order, each from its page 1, the menu between them.
  EXPECT_EQ(captions[0], "$yk, page 1");
  std::vector<std::string> firstPages;
  size_t menus = 0;
  for (const auto& c : captions) {
    if (c.size() > 8 && c.compare(c.size() - 8, 8, ", page 1") == 0) firstPages.push_back(c.substr(0, c.size() - 8));
    menus += c == "chapter menu &quot;The Quillmark tour&quot;";
  }
  const std::vector<std::string> chapters{"$yk",     "TEXT",     "WORDS", "SOUNDS", "DRAWING",
                                          "SLIDING", "PICTURES", "QUIZ",  "ENDING"};
  EXPECT_EQ(firstPages, chapters);
  EXPECT_EQ(menus, chapters.size());  // before each chapter, and once more to leave
  EXPECT_EQ(captions.back(), "the closing screen");

  // The first picture is the first page as a headless run shows it.
  d.Write("none.txt", "");
  ASSERT_EQ(RunShellCommand("cd " + ShellQuote(d.Dir().string()) + " && " + ShellQuote(QUILLPLAY_BIN) +
                            " --headless --keys none.txt --out first.jsonl " + ShellQuote(kTour))
                .status,
            124);
  ASSERT_EQ(RunQuillmark("render first.jsonl --label end-of-input -o first.png", d.Dir()).status, 0);
  EXPECT_EQ(d.Read("sheet/001.png"), d.Read("first.png"));
  // No two pages in a row are the same screen: each answer took the lesson on.
  std::string before;
  for (const auto& p : pictures) {
    const std::string now = d.Read("sheet/" + p);
    EXPECT_NE(now, before) << p;
    before = now;
  }
}

TEST(Preview, ALessonThatLoopsIsStoppedAndSaysSo) {
  TempLesson d;
  fs::create_directories(d.Dir() / "loop");
  d.Write("loop/$yk.chp", "@Q1\n#EW\nA page that leads back to itself.\n#W\n#QM,L,1\n");
  const auto r = RunQuillmark("preview loop -o sheet", d.Dir());
  EXPECT_EQ(r.status, 1);
  const std::string message =
      "stopped at $yk, page 1: the lesson came back to a page it showed before, with the same screen (it loops)";
  EXPECT_EQ(r.err, "loop: error: " + message + "\n");
  EXPECT_EQ(r.out, "loop: 1 page in sheet/index.html\n");
  EXPECT_NE(ReadFileText(d.Dir() / "sheet/index.html").find(message), std::string::npos);
}

TEST(Preview, SeveralLessonsAtOnceEachWithItsSheetAndNoHostCommandRun) {
  TempLesson d;
  for (const char* name : {"one", "two"}) fs::create_directories(d.Dir() / name);
  d.Write("one/$yk.chp", "#EW\nThe only page.\n#W\n#X\n");
  d.Write("two/$yk.chp", "#EW\nFirst.\n#W\n#Utouch ran.txt\n#EW\nSecond.\n#W\n#X\n");
  const auto r = RunQuillmark("preview one two " + ShellQuote(kTour) + " -o sheets -j 3", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find(kTour)),
            "one: 2 pages in sheets/one/index.html\ntwo: 3 pages in sheets/two/index.html\n");
  EXPECT_NE(r.out.find("wrote sheets/index.html\n"), std::string::npos);
  const std::string index = ReadFileText(d.Dir() / "sheets/index.html");
  for (const char* name : {"one", "two", "tour"}) {
    EXPECT_NE(index.find(std::string("<a href=\"") + name + "/index.html\">" + name + "</a>"), std::string::npos)
        << name;
    EXPECT_TRUE(fs::exists(d.Dir() / "sheets" / name / "001.png")) << name;
  }
  EXPECT_EQ(Captions(ReadFileText(d.Dir() / "sheets/two/index.html")),
            (std::vector<std::string>{"$yk, page 1", "$yk, page 2", "the closing screen"}));
  EXPECT_FALSE(fs::exists(d.Dir() / "two/ran.txt"));
}

// A typed question in a window: the line input is a wait (an empty answer
// is asked again, so preview types one); the window with the model answer
// then closes by itself after a while, and the closing screen too: both are
// pages.
TEST(Preview, WaitsThatEndByThemselvesArePagesToo) {
  TempLesson d;
  fs::create_directories(d.Dir() / "typed");
  d.Write("typed/$yk.chp", "#EW\nBefore.\n#QQ,B,1\nWhat is it?\nIt is this.\nthis\n#EW\nAfter.\n#W\n#X\n");
  const auto r = RunQuillmark("preview typed -o sheet", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Captions(ReadFileText(d.Dir() / "sheet/index.html")),
            (std::vector<std::string>{"$yk, page 1", "$yk, page 2", "$yk, page 3", "the closing screen"}));
  EXPECT_EQ(Pictures(d.Dir() / "sheet"), (std::set<std::string>{"001.png", "002.png", "003.png", "004.png"}));
}

// A compiled lesson keeps its menu inside its first chapter, with no .MNU
// file beside it: the player's own word on its waits shows the menu, and
// every chapter of it is visited.
TEST(Preview, AMenuInsideACompiledChapterIsAMenuToo) {
  TempLesson d;
  fs::create_directories(d.Dir() / "src");
  d.Write("src/$yk.chp", "#EW\nWelcome.\n#W\n#MMAIN\n#X\n");
  d.Write("src/main.yaml",
          "kind: menu\ntitle: Inside\nheadings: [Choose, and press Enter]\n"
          "colours: {title: [15, 4], page: 1, highlight: [15, 4], item: 14, box: 1, frame: 11}\n"
          "frame_style: 7\nitems:\n  - {caption: First things, chapter: ONE}\n"
          "  - {caption: Second things, chapter: TWO}\n");
  ASSERT_EQ(RunQuillmark("build src/main.yaml -o src/MAIN.MNU", d.Dir()).status, 0);
  fs::create_directories(d.Dir() / "lesson");
  ASSERT_EQ(RunQuillmark("compile 'src/$yk.chp' -o 'lesson/$yk.bin'", d.Dir()).status, 0);
  d.Write("lesson/ONE.chp", "#EW\nThe first chapter.\n#W\n#X\n");
  d.Write("lesson/TWO.chp", "#EW\nThe second chapter.\n#W\n#X\n");
  const auto r = RunQuillmark("preview lesson -o sheet", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> firstPages;
  for (const auto& c : Captions(ReadFileText(d.Dir() / "sheet/index.html")))
    if (c.size() > 8 && c.compare(c.size() - 8, 8, ", page 1") == 0) firstPages.push_back(c.substr(0, c.size() - 8));
  EXPECT_EQ(firstPages, (std::vector<std::string>{"$yk", "First things", "Second things"}));
}

TEST(Preview, RefusesToWriteInTheLessonAndAPlayerThatIsNotThere) {
  TempLesson d;
  fs::create_directories(d.Dir() / "lesson");
  d.Write("lesson/$yk.chp", "#EW\nPage.\n#W\n#X\n");
  auto r = RunQuillmark("preview lesson -o lesson/pictures", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lesson/pictures: error: is inside the lesson lesson; preview writes nothing there\n");
  EXPECT_FALSE(fs::exists(d.Dir() / "lesson/pictures"));
  r = RunQuillmark("preview lesson --player ./nothing", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "./nothing: error: is not a quillplay that can be run (give --player PATH)\n");
  r = RunQuillmark("preview missing", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "missing: error: not a lesson directory\n");
}

}  // namespace
}  // namespace quill::authoring::test
