// Pop-up boxes played by the real player on the headless host: shown over
// the page, ended early by a key, the page given back exactly.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_run.h"

namespace quill::test {
namespace {

// Columns [col, col + len) of a snap row, as UTF-8.
std::string Cols(const nlohmann::json& snap, int row, int col, int len) {
  const std::string text = RowText(snap, row);
  std::string out;
  int column = 1;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xF0) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC0) n = 2;
    if (column >= col && column < col + len) out += text.substr(i, n);
    i += n;
    ++column;
  }
  return out;
}

TEST(BoxesHeadless, PopUpEndedByAKeyGivesThePageBack) {
  auto dir = MakeLessonDir({{"$yk.chp",
                             "#HF,1,1,80,25,176,2,6\n"
                             "#C3,R2\n"
                             "page text under the box\n"
                             "#W\n"
                             "#BO,10,5,70,12,2,0,1,2\n"
                             "A pop-up note\n"
                             "~Rpress a key\n"
                             "#W\n"
                             "#X\n"}});
  HeadlessRun run = RunHeadless(dir,
                                "snap page\nEnter\n"
                                "wait 2000\nsnap popup\n"
                                "type x\n"
                                "snap after\nEnter\n");
  auto page = run.Snaps("page");
  auto popup = run.Snaps("popup");
  auto after = run.Snaps("after");
  ASSERT_EQ(page.size(), 1u);
  ASSERT_EQ(popup.size(), 1u);
  ASSERT_EQ(after.size(), 1u);

  EXPECT_EQ(Cols(popup[0], 5, 9, 4), "░╔══") << ScreenText(popup[0]);
  // Centred in the 58 columns from 12, the odd blank on the left.
  EXPECT_EQ(Cols(popup[0], 6, 10, 61),
            "║ " + std::string(23, ' ') + "A pop-up note" + std::string(22, ' ') + "║");
  EXPECT_EQ(Cols(popup[0], 7, 36, 11), "press a key");
  // The box is in the colours current at the command (14 on 1 after the
  // fill); the marked-up line in red on blue.
  EXPECT_EQ(CellAttr(popup[0], 10, 5), 0x1E);
  EXPECT_EQ(CellAttr(popup[0], 36, 7), 0x14);

  // The key pressed at about 2 s ended the minute's wait at its next step.
  const int64_t shownAt = popup[0]["t"].get<int64_t>();
  EXPECT_LE(after[0]["t"].get<int64_t>() - shownAt, 200);

  // Everything but the cursor's row of new text is as it was before.
  for (int row = 1; row <= 25; ++row) {
    if (row == 4) continue;  // the next line starts at column 5, row 4
    EXPECT_EQ(RowText(after[0], row), RowText(page[0], row)) << "row " << row;
    EXPECT_EQ(after[0]["attr"][row - 1], page[0]["attr"][row - 1]) << "row " << row;
  }
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
}  // namespace quill::test
