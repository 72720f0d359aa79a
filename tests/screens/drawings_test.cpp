// The drawings keep the sizes their pages are laid out for.
#include "screens/drawings.h"

#include <gtest/gtest.h>

#include <string>

namespace quill {
namespace {

// Holds each drawing to an exact number of lines and a range of line lengths, in bytes, so that a
// page can rely on the space it takes. The first test runs through a table of these limits; the
// second looks closer at the ornament frame. Equal minCols and maxCols mean that every line has
// the same length.
struct Size {
  const char* name;
  const Drawing& drawing;
  size_t rows, minCols, maxCols;
};

TEST(Drawings, HaveTheirRowsAndColumns) {
  const Size sizes[] = {
      {"RememberFigure", RememberFigure(), 6, 13, 13},
      {"SmallPicture", SmallPicture(), 5, 5, 5},
      {"OrnamentFrame", OrnamentFrame(), 9, 77, 77},
      {"PointingHand", PointingHand(), 7, 6, 25},
      {"RobotPicture", RobotPicture(), 19, 27, 29},
      {"SmallRobot", SmallRobot(), 12, 8, 11},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.name);
    // A wrong line count ends the whole test here, since the loop below indexes by the expected
    // count and could run past the end.
    ASSERT_EQ(s.drawing.size(), s.rows);
    for (size_t r = 0; r < s.rows; ++r) {
      EXPECT_GE(s.drawing[r].size(), s.minCols) << "row " << r + 1;
      EXPECT_LE(s.drawing[r].size(), s.maxCols) << "row " << r + 1;
      // No control bytes that a terminal would act on.
      for (char ch : s.drawing[r]) {
        const auto b = static_cast<unsigned char>(ch);
        EXPECT_TRUE(b != 0 && b != 10 && b != 13 && b != 27) << "row " << r + 1;
      }
    }
  }
}

TEST(Drawings, TheOrnamentFrameAlternatesTwoPatternsAroundABlankMiddle) {
  const Drawing& f = OrnamentFrame();
  ASSERT_EQ(f.size(), 9u);
  // Double-line top and bottom with their corners.
  EXPECT_EQ(static_cast<unsigned char>(f[0].front()), 201);
  // Without the cast, a signed char would hold 187 as -69 and never compare equal.
  EXPECT_EQ(static_cast<unsigned char>(f[0].back()), 187);
  EXPECT_EQ(static_cast<unsigned char>(f[8].front()), 200);
  EXPECT_EQ(static_cast<unsigned char>(f[8].back()), 188);
  const std::string first = f[1].substr(0, 15);
  const std::string second = f[2].substr(0, 15);
  EXPECT_NE(first, second);
  for (int r = 1; r <= 7; ++r) {
    SCOPED_TRACE("inner row " + std::to_string(r));
    const std::string& row = f[r];
    EXPECT_EQ(static_cast<unsigned char>(row.front()), 186);
    EXPECT_EQ(static_cast<unsigned char>(row.back()), 186);
    // 15 pattern columns, 47 blanks and 15 pattern columns make up the 77 of a line.
    EXPECT_EQ(row.substr(15, 47), std::string(47, ' '));
    // Rows 1, 3, 5 and 7 repeat row 1; rows 4 and 6 repeat row 2.
    const std::string& pattern = r % 2 == 1 ? first : second;
    EXPECT_EQ(row.substr(0, 15), pattern);
    for (char ch : row.substr(0, 15)) EXPECT_NE(ch, ' ');
    for (char ch : row.substr(62, 15)) EXPECT_NE(ch, ' ');
  }
}

}  // namespace
}  // namespace quill
