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

}  // namespace
}  // namespace quill::test
