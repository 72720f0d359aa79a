// The results screen: the grade, the chart, the comments and the wait, each
// case checked against the whole screen built from the layout rules.
#include "quiz/results.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "screens/drawings.h"
#include "support/lesson_harness.h"

namespace quill::test {
namespace {

using Screen = std::array<Cell, kScreenCells>;

void Put(Screen& sc, int col, int row, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    sc[(row - 1) * kScreenCols + col - 1 + static_cast<int>(i)] =
        Cell{static_cast<uint8_t>(text[i]), attr};
}

// The screen the results of a given grade must leave, built cell by cell
// from the layout: not from the code under test.
Screen Expected(int grade, const std::string& above, const std::string& below) {
  Screen sc;
  sc.fill(Cell{' ', 0x0E});
  // Title bar: a double frame in 15 on 0, the title centred in 78 columns.
  Put(sc, 1, 1, "\xC9" + std::string(78, '\xCD') + "\xBB", 0x0F);
  Put(sc, 1, 2, "\xBA", 0x0F);
  Put(sc, 80, 2, "\xBA", 0x0F);
  Put(sc, 1, 3, "\xC8" + std::string(78, '\xCD') + "\xBC", 0x0F);
  Put(sc, 2, 2, std::string(26, ' ') + "* * *  TEST  RESULTS  * * *" + std::string(25, ' '), 0x4F);
  // The robot, in the colours of the cleared screen.
  int row = 4;
  for (const std::string& line : RobotPicture()) Put(sc, 5, row++, line, 0x0E);
  // Chart frame and scale.
  Put(sc, 40, 9, "\xC9" + std::string(21, '\xCD') + "\xBB", 0x0F);
  Put(sc, 40, 20, "\xC8" + std::string(21, '\xCD') + "\xBC", 0x0F);
  static const char* kScale[10] = {"100", " 90", " 80", " 70", " 60", " 50", " 40", " 30", " 20", " 10"};
  for (int r = 10; r <= 19; ++r) {
    Put(sc, 40, r, "\xBA", 0x0F);
    Put(sc, 62, r, "\xBA", 0x0F);
    Put(sc, 41, r, kScale[r - 10], 0x0F);
  }
  // The bar: grade rows standing on row 19.
  const uint8_t front = grade <= 4 ? 0x04 : 0x02;
  const uint8_t edge = grade <= 4 ? 0x0C : 0x0A;
  for (int r = 20 - grade; r <= 19; ++r) {
    Put(sc, 45, r, std::string(12, '\xDB'), front);
    Put(sc, 57, r, std::string(4, '\xDB'), edge);
  }
  Put(sc, 40, 7, above, 0x0E);
  Put(sc, 40, 22, below, 0x0E);
  return sc;
}

// The twelve comments of a quiz, and something on the screen before, which
// the results must replace.
void Prepare(LessonHarness& h) {
  for (int i = 1; i <= 12; ++i) h.s.GradeComments[i] = "Comment number " + std::to_string(i);
  h.tk.PaintArea(1, 1, 80, 25, 3, 5, 'x');
}

struct Results : ::testing::Test {
  LessonHarness h;
  void SetUp() override { Prepare(h); }
};

struct Case {
  int questions, wrong, grade, comment;
};

TEST_F(Results, EachOutcomeDrawsItsGradeCommentsAndBar) {
  const Case cases[] = {
      {10, 0, 10, 11}, {10, 10, 0, 1}, {10, 6, 4, 5},  {10, 5, 5, 7},  {3, 2, 3, 5},
      {7, 5, 3, 5},    {4, 3, 3, 5},   {4, 1, 8, 9},   {3, 1, 7, 9},   {10, 9, 1, 3},
      {10, 8, 2, 3},   {10, 4, 6, 7},  {10, 3, 7, 9},  {10, 1, 9, 9},  {1, 0, 10, 11},
      {1, 1, 0, 1},    {9, 0, 10, 11}, {6, 3, 5, 7},   {10, 12, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("questions " + std::to_string(c.questions) + ", wrong " + std::to_string(c.wrong));
    LessonHarness run;
    Prepare(run);
    EXPECT_EQ(Grade(static_cast<uint8_t>(c.questions), static_cast<uint8_t>(c.wrong)), c.grade);
    ShowResults(run.s, static_cast<uint8_t>(c.questions), static_cast<uint8_t>(c.wrong));

    const Screen want = Expected(c.grade, "Comment number " + std::to_string(c.comment),
                                 "Comment number " + std::to_string(c.comment + 1));
    const TextScreen& got = run.tk.Screen();
    int bad = 0;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int col = 1; col <= kScreenCols; ++col) {
        const Cell w = want[(r - 1) * kScreenCols + col - 1];
        const Cell g = got.At(col, r);
        if (g != w && ++bad <= 5)
          ADD_FAILURE() << "cell " << col << "," << r << ": got " << int(g.ch) << "/" << int(g.attr)
                        << ", want " << int(w.ch) << "/" << int(w.attr) << "\n"
                        << ScreenDump(got);
      }
    EXPECT_EQ(bad, 0);
    // The screen was shown before the wait, as drawn.
    EXPECT_EQ(run.console.shown.Cells(), got.Cells());

    // The cheer only at grade 10: ten tones of 300..499 Hz, each followed by
    // silence.
    int tones = 0;
    for (const auto& t : run.console.tones) {
      if (t.hz == 0) continue;
      ++tones;
      EXPECT_GE(t.hz, 300);
      EXPECT_LE(t.hz, 499);
    }
    EXPECT_EQ(tones, c.grade == 10 ? 10 : 0);
    // Nothing ended the wait: 499 steps of 100 ms after the cheer's 1.3 s.
    EXPECT_EQ(run.console.now, (c.grade == 10 ? 1300 : 0) + 49900);
    // Colours and cursor afterwards.
    EXPECT_EQ(run.s.TextColour, 14);
    EXPECT_EQ(run.s.BackColour, 0);
    EXPECT_EQ(run.tk.CursorColumn(), 1);
    EXPECT_EQ(run.tk.CursorRow(), 4);
  }
}

TEST_F(Results, AKeyEndsTheWaitAtItsNextStepAndIsConsumed) {
  h.KeyAt(3050, 'x');
  ShowResults(h.s, 10, 2);
  EXPECT_EQ(h.console.now, 3100);
  EXPECT_TRUE(h.console.keys.empty());
  EXPECT_TRUE(h.console.presses.empty());
  // The screen stays as drawn.
  EXPECT_EQ(h.tk.Screen().At(45, 12).ch, 219);
  EXPECT_EQ(h.tk.Screen().At(45, 11).ch, ' ');
}

TEST_F(Results, AKeyTypedBeforeEndsTheWaitAtTheFirstStep) {
  // A key still in the type-ahead is not thrown away first: it ends the wait
  // at once, and it is gone afterwards.
  h.console.keys.push_back(13);
  ShowResults(h.s, 10, 0);
  EXPECT_EQ(h.console.now, 1300 + 100);
  EXPECT_TRUE(h.console.keys.empty());
}

TEST_F(Results, TheRightButtonEndsTheWaitALeftClickDoesNot) {
  h.console.onDelay = [](ScriptedConsole& c, int) {
    if (c.now == 2000) c.keys.push_back(key::LeftButton);
    if (c.now == 5000) ++c.rightPresses;
  };
  ShowResults(h.s, 10, 5);
  EXPECT_EQ(h.console.now, 5000);
}

TEST_F(Results, NoQuestionsShowNothingAndDoNotWait) {
  const TextScreen before = h.tk.Screen();
  ShowResults(h.s, 0, 0);
  EXPECT_EQ(h.tk.Screen().Cells(), before.Cells());
  EXPECT_EQ(h.console.now, 0);
  EXPECT_TRUE(h.console.tones.empty());
}

}  // namespace
}  // namespace quill::test
