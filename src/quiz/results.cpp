// The results screen.
#include "quiz/results.h"

#include <string>

#include "present/text.h"
#include "present/timing.h"
#include "screens/drawings.h"

namespace quill {
namespace {

constexpr uint8_t kFullBlock = 219;
constexpr int32_t kResultsWaitMs = 50000;

// The first of the pair of comments shown for a grade.
int FirstComment(int grade) {
  if (grade == 0) return 1;
  if (grade <= 2) return 3;
  if (grade <= 4) return 5;
  if (grade <= 6) return 7;
  if (grade <= 9) return 9;
  return 11;
}

}  // namespace

// The whole part of 10 * right / questions + 0.5, in integers, so that the
// halves go up exactly (binary floating point would put 0.25 + 0.05 just
// below 0.3).
uint8_t Grade(uint8_t questions, uint8_t wrong) {
  const int right = wrong >= questions ? 0 : questions - wrong;
  return static_cast<uint8_t>((20 * right + questions) / (2 * questions));
}

void ShowResults(LessonState& s, uint8_t questions, uint8_t wrong) {
  if (questions == 0) return;
  Toolkit& tk = s.tk;
  const int grade = Grade(questions, wrong);
  const int front = grade <= 4 ? 4 : 2;
  const int edge = grade <= 4 ? 12 : 10;

  SetColours(s, 14, 0);
  tk.ClearScreen();
  s.CurrentLine = "* * *  TEST  RESULTS  * * *";
  ShowTitleBar(s);
  PutDrawing(tk, RobotPicture(), 5, 4);

  tk.DrawBox(40, 9, 62, 20, 15, 0, 2);
  for (int i = 1; i <= 10; ++i) {
    std::string label = std::to_string(110 - 10 * i);
    label.insert(0, 3 - label.size(), ' ');
    tk.PutText(41, 9 + i, 15, 0, label);
  }
  const std::string frontRun(12, static_cast<char>(kFullBlock));
  const std::string edgeRun(4, static_cast<char>(kFullBlock));
  for (int i = 1; i <= grade; ++i) {
    tk.PutText(45, 20 - i, front, 0, frontRun);
    tk.PutText(57, 20 - i, edge, 0, edgeRun);
  }

  const int k = FirstComment(grade);
  tk.PutText(40, 7, 14, 0, s.GradeComments[k]);
  tk.PutText(40, 22, 14, 0, s.GradeComments[k + 1]);

  if (grade == 10) CheerSound(s);
  TimedWait(s, kResultsWaitMs);
}

}  // namespace quill
