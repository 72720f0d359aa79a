// Quizzes and tests: the "#Q" family. Matching quizzes and multiple-choice
// tests from their data blocks, typed-answer questions and branching
// questions, and the highlight that all the pickers share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/block.h"
#include "state/state.h"
#include "present/rect_clip.h"  // TakeLetter

namespace quill {

// One label the highlight can stand on.
struct Marker {
  int col = 1;
  int row = 1;
  std::string label;  // at most 10 characters
};
using MarkerList = std::vector<Marker>;  // entries 1..count as [0..count-1]

// The highlight colours of every picker.
constexpr int kPickFg = 15;
constexpr int kPickBg = 4;

// "#Q": the sub-letter T, Q or M picks the handler; any other does nothing.
void QuestionCommand(LessonState& s);

// Moves the highlight over the labels and gives the chosen index, 1-based.
// The labels are written in fg on bg and the current one in 15 on 4; the
// chosen one stays highlighted.
int PickMarker(LessonState& s, const MarkerList& markers, int fg, int bg, int start);

// "#QT": a matching quiz or a multiple-choice test.
void RunQuizFile(LessonState& s);
// Run one block read from `r`: a quiz is read whole before anything is
// shown, a test piece by piece as it is asked. A value out of its range
// raises BadBlock, a block that ends early ReadPastEnd.
void RunMatchingQuiz(LessonState& s, BlockReader& r);
void RunMultipleChoiceTest(LessonState& s, BlockReader& r);
// The highlight of the quiz and the test's instruction line.
extern const char* const kPickInstruction;
// A marking mode outside 1..3 could never finish a question: BadBlock.
void CheckMarkingMode(BlockReader& r, uint8_t mode);

// "#QQ": a typed-answer question.
void AskTypedQuestion(LessonState& s);
// "#QM": a branching question and its jumps.
void BranchCommand(LessonState& s);
void AskBranchQuestion(LessonState& s);
// Reads script lines, interpreting none, until one equals `label` exactly.
// In a text chapter the search ends at the end of the file (and so does the
// chapter).
void SkipToLabel(LessonState& s, const std::string& label);

// The framed window that shows hint lines until the reader dismisses it
// (Enter, Esc, the right button or the mouse moving right).
void HintWindow(LessonState& s, int count, int width, const std::vector<std::string>& lines);

// The layout rule of the test's choices and of the branching question:
// the first row and the step between rows for `count` entries.
struct ChoiceRows {
  int first;
  int step;
};
ChoiceRows ChoiceLayout(int count);

// A small generator of our own, seeded from the console clock at every
// shuffle: a run on the virtual clock always gets the same order.
class ShuffleGenerator {
 public:
  explicit ShuffleGenerator(uint64_t seed) : state_(seed) {}
  // Uniform in 0..n.
  int Below(int n);

 private:
  uint64_t Next();
  uint64_t state_;
};
// A random order of 1..n: order[i - 1] is what position i shows. Drawn as
// the lessons always drew it: numbers 0..n, each accepted when it is not 0
// and not taken yet.
std::vector<int> ShuffleOrder(LessonState& s, int n);

}  // namespace quill
