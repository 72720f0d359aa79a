// The pause bar played by the real player on the headless host: what the
// reader sees at each key, and where the lesson goes from the bar.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_run.h"

namespace quill::test {
namespace {

constexpr int kLit = 0x4F;    // white on red
constexpr int kUnlit = 0x70;  // black on light grey

TEST(PauseHeadless, BarWalksFromTheButtonsIntoTheTextAndBack) {
  auto dir = MakeLessonDir({{"$yk.chp",
                             "#C5,R3\n"
                             "See |alpha| here\n"
                             "#WPH\n"
                             "#EF\n"
                             "second page\n"
                             "#W\n"
                             "never shown\n"
                             "#X\n"}});
  // HELP 6, PAGEBACK 25, CONTINUE 45, QUIT 65, then alpha at (9, 3).
  HeadlessRun run = RunHeadless(dir,
                                "snap bar\n"
                                "Right\nRight\nsnap alpha\n"
                                "Right\nsnap help\n"
                                "Right\nRight\nEnter\n"
                                "snap second\n"
                                "Right\nEnter\n");
  auto bar = run.Snaps("bar");
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(RowText(bar[0], 25),
            "     " "   HELP   " "         " " PAGEBACK " "          " " CONTINUE "
            "          " "   QUIT   " "      ")
      << ScreenText(bar[0]);
  EXPECT_EQ(CellAttr(bar[0], 45, 25), kLit);
  EXPECT_EQ(CellAttr(bar[0], 6, 25), kUnlit);
  EXPECT_EQ(CellAttr(bar[0], 9, 3), kUnlit);
  EXPECT_EQ(CellAttr(bar[0], 5, 25), 0x07) << "the bar cleared a cell it does not own";

  auto alpha = run.Snaps("alpha");
  ASSERT_EQ(alpha.size(), 1u);
  EXPECT_EQ(CellAttr(alpha[0], 9, 3), kLit);
  EXPECT_EQ(CellAttr(alpha[0], 13, 3), kLit);
  EXPECT_EQ(CellAttr(alpha[0], 65, 25), kUnlit);

  // Right from the last stop wraps to the first.
  auto help = run.Snaps("help");
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(CellAttr(help[0], 6, 25), kLit);
  EXPECT_EQ(CellAttr(help[0], 9, 3), kUnlit);

  auto second = run.Snaps("second");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(RowText(second[0], 1).substr(0, 11), "second page");
  EXPECT_EQ(CellAttr(second[0], 20, 25), kLit);

  // QUIT ended the chapter: the line behind the pause never showed, and the
  // lesson went on to its closing screen and ended normally.
  for (const auto& snap : run.Snaps())
    EXPECT_EQ(ScreenText(snap).find("never shown"), std::string::npos);
  EXPECT_EQ(run.exitCode, 0);
}

// Each bar key acts only from its own source: a typed Ç ü é â (128..131)
// moves nothing, a typed à (133) chooses nothing, a typed ╚ or ╨ is no
// arrow; the mouse and the extended keys still walk and choose.
TEST(PauseHeadless, TypedCharactersAreNeitherTheMouseNorTheArrows) {
  // HELP 10, CONTINUE 35 (lit first), QUIT 60.
  struct Case {
    std::string keys;
    int lit;  // the column of the lit button, 0 when the page went on
  };
  const Case cases[] = {
      {"type \u00e9\n", 35},       {"mouse left\n", 10},
      {"type \u00e2\n", 35},       {"mouse right\n", 60},
      {"type \u00c7\u00fc\n", 35}, {"mouse up\n", 10},
      {"mouse down\n", 60},         {"type \u255a\u2568\n", 35},
      {"Up\n", 10},                 {"Down\n", 60},
      {"type \u00e0\u00e4\n", 35}, {"click left\n", 0},
      {"Enter\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto dir = MakeLessonDir({{"$yk.chp", "first page\n#WH\n#EF\nsecond page\n#W\n#X\n"}});
    HeadlessRun run = RunHeadless(dir, c.keys + "snap after\n");
    auto after = run.Snaps("after");
    ASSERT_EQ(after.size(), 1u);
    if (c.lit == 0) {
      EXPECT_EQ(RowText(after[0], 1).substr(0, 11), "second page") << ScreenText(after[0]);
      continue;
    }
    EXPECT_EQ(RowText(after[0], 1).substr(0, 10), "first page") << ScreenText(after[0]);
    for (int col : {10, 35, 60})
      EXPECT_EQ(CellAttr(after[0], col, 25), col == c.lit ? kLit : kUnlit) << "column " << col;
  }
}

}  // namespace
}  // namespace quill::test
