// Going back a page, played headless in both chapter forms on a chapter
// with page marks of every kind: the page each PAGEBACK lands on. The text
// form counts only lines that are exactly "%", from the start of the file;
// the compiled form goes by its page table, which has an entry behind every
// mark.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/chapter_writer.h"
#include "support/headless_run.h"

namespace quill::test {
namespace {

// Six pages, each ending on a pause with PAGEBACK (PAGEBACK, CONTINUE,
// QUIT; CONTINUE lit). Before pages 2 to 6 stand the marks: "%", "% two",
// the byte 136, "%", "%".
const std::vector<std::string> kChapter = {
    "#EF", "page 1", "#WP",
    "%", "#EF", "page 2", "#WP",
    "% two", "#EF", "page 3", "#WP",
    "\x88 three", "#EF", "page 4", "#WP",
    "%", "#EF", "page 5", "#WP",
    "%", "#EF", "page 6", "#WP",
    "#X",
};

// At each pause: 'F' chooses CONTINUE, 'B' PAGEBACK. Gives the page shown
// at each pause, the first included.
std::vector<int> PagesSeen(const std::string& file, const std::string& bytes, const std::string& presses) {
  std::string keys = "snap pause\n";
  for (char p : presses) keys += std::string(p == 'B' ? "Left\nEnter\n" : "Enter\n") + "snap pause\n";
  HeadlessRun run = RunHeadless(MakeLessonDir({{file, bytes}}), keys);
  std::vector<int> pages;
  const std::regex page("page ([0-9])");
  for (const auto& snap : run.Snaps("pause")) {
    std::smatch m;
    const std::string screen = ScreenText(snap);
    pages.push_back(std::regex_search(screen, m, page) ? std::stoi(m[1]) : 0);
  }
  return pages;
}

std::string TextForm(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

TEST(PageBack, EveryKindOfMarkInBothForms) {
  struct Case {
    std::string presses;
    std::vector<int> text;
    std::vector<int> compiled;
  };
  const std::vector<Case> cases = {
      // On the first two pages PAGEBACK goes on as CONTINUE does.
      {"BBF", {1, 2, 3, 4}, {1, 2, 3, 4}},
      // From page 3 the text form finds the first exact mark: page 2.
      {"FFB", {1, 2, 3, 2}, {1, 2, 3, 2}},
      // From page 4 the text form wants the second exact mark, the one
      // before page 5, and from there the first, before page 2.
      {"FFFBB", {1, 2, 3, 4, 5, 2}, {1, 2, 3, 4, 3, 2}},
      // From page 6 the text form wants a fourth exact mark; there are three,
      // so the chapter starts over.
      {"FFFFFBF", {1, 2, 3, 4, 5, 6, 1, 2}, {1, 2, 3, 4, 5, 6, 5, 6}},
      // Back and forth, each time from where the last press left.
      {"FFFFBBFBB", {1, 2, 3, 4, 5, 6, 5, 6, 5, 2}, {1, 2, 3, 4, 5, 4, 3, 4, 3, 2}},
  };
  const std::string text = TextForm(kChapter);
  const std::string compiled = CompileForTest(kChapter);
  for (const Case& c : cases) {
    SCOPED_TRACE("presses " + c.presses);
    EXPECT_EQ(PagesSeen("$yk.chp", text, c.presses), c.text) << "text form";
    EXPECT_EQ(PagesSeen("$yk.bin", compiled, c.presses), c.compiled) << "compiled form";
  }
}

}  // namespace
}  // namespace quill::test
