// Saved screens and shifts played by the real player on the headless host,
// with the virtual clock that the reader would feel.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_run.h"

namespace quill::test {
namespace {

TEST(EraseHeadless, SavedScreenSlidesBackDownInTwentyFiveSteps) {
  auto dir = MakeLessonDir({{"$yk.chp",
                             "#EF,15,1\n"
                             "#C4,R6\n"
                             "A screen worth keeping\n"
                             "#W\n"
                             "#SK,S,1\n"
                             "#EF,7,0\n"
                             "#SK,R,D,1\n"
                             "#W\n"
                             "#SS,L,1,6,30,6,3\n"
                             "#W\n"
                             "#X\n"}});
  HeadlessRun run = RunHeadless(dir, "snap kept\nEnter\nsnap back\nEnter\nsnap shifted\nEnter\n");
  auto kept = run.Snaps("kept");
  auto back = run.Snaps("back");
  auto shifted = run.Snaps("shifted");
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(shifted.size(), 1u);
  // The saved screen (with its bar) comes back whole after 25 steps of 50 ms.
  EXPECT_EQ(ScreenText(back[0]), ScreenText(kept[0]));
  EXPECT_EQ(back[0]["attr"], kept[0]["attr"]);
  EXPECT_EQ(back[0]["t"].get<int64_t>() - kept[0]["t"].get<int64_t>(), 25 * 50);
  // Three left passes of 30 steps of 5 ms: the text moved three columns.
  EXPECT_EQ(shifted[0]["t"].get<int64_t>() - back[0]["t"].get<int64_t>(), 3 * 30 * 5);
  EXPECT_EQ(RowText(shifted[0], 6).substr(0, 23), "A screen worth keeping ");
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
}  // namespace quill::test
