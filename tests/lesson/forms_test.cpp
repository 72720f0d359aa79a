// One lesson played from its text form and from its compiled form gives the
// same run, step by step: screens, cursor, times, sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lesson/lesson_support.h"
#include "support/chapter_writer.h"

namespace quill::test {
namespace {

const std::vector<std::string> kLesson = {
    "%",
    "#EF",
    "#TPage one",
    "#C5,R6",
    "~RRed~N and |hyper| words, ~I~Ibright~N.",
    "",
    "{raw ~R line |x|",
    "  indented ~b~Won blue~N 100~~",
    "#WP",
    "%",
    "#EW",
    "#T14,1,Page two",
    "#C5,R6",
    "~S~Ksl~s~kow",
    "#ND",
    "#C5,R10",
    "|one| |two| |three|",
    "#WPH",
    "%",
    "#EW",
    "#T",
    "#C5,R6",
    "third page",
    "#D1",
    "#NB",
    "#WPN",
    "#X",
};

// Page one, on to page two, back a page, forward twice, then the end.
const std::string kKeys =
    "snap p1\nEnter\n"
    "snap p2\nLeft\nEnter\n"
    "snap p1-again\nEnter\n"
    "snap p2-again\nRight\nRight\nsnap p2-on-word\nLeft\nLeft\nEnter\n"
    "wait 2000\nsnap p3\nEnter\n";

TEST(Forms, TextAndCompiledGiveTheSameRun) {
  auto text = RunHeadless(MakeLessonDir({{"$yk.chp", TextChapter(kLesson)}}), kKeys);
  auto compiled = RunHeadless(MakeLessonDir({{"$yk.bin", CompileForTest(kLesson)}}), kKeys);

  ASSERT_EQ(text.exitCode, 0);
  ASSERT_EQ(compiled.exitCode, 0);
  const auto a = text.Snaps();
  const auto b = compiled.Snaps();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i], b[i]) << "snapshot " << a[i].value("label", "") << "\ntext form:\n"
                          << ScreenText(a[i]) << "compiled form:\n" << ScreenText(b[i]);
  }
  EXPECT_EQ(text.events, compiled.events);

  // And the run is the one intended.
  const auto p1 = SnapOf(text, "p1");
  EXPECT_NE(RowText(p1, 2).find("Page one"), std::string::npos);
  EXPECT_EQ(RowPart(p1, 6, 5, 29), "Red and hyper words, bright. ");
  EXPECT_EQ(RowText(p1, 7), std::string(80, ' '));
  // The raw line drops its brace; the line after it starts in column 1.
  EXPECT_EQ(RowPart(p1, 8, 5, 16), "raw ~R line |x| ");
  EXPECT_EQ(RowPart(p1, 9, 1, 24), "  indented on blue 100~ ");
  EXPECT_EQ(CellAttr(p1, 14, 9), 0x17);
  EXPECT_EQ(SnapOf(text, "p1-again").at("text"), p1.at("text"));
  const auto p2 = SnapOf(text, "p2-again");
  EXPECT_NE(RowText(p2, 2).find("Page two"), std::string::npos);
  // Two steps right of CONTINUE (45) pass QUIT and light the first word.
  const auto onWord = SnapOf(text, "p2-on-word");
  EXPECT_EQ(CellAttr(onWord, 5, 10), 0x4F);
  EXPECT_NE(RowText(SnapOf(text, "p3"), 6).find("third page"), std::string::npos);
  EXPECT_EQ(text.Bells().size(), 1u);
}

}  // namespace
}  // namespace quill::test
