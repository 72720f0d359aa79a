// The multiple-choice test: one question a screen, its choices shuffled, a
// HINT entry when it has a hint; then the results. The block is read as the
// test runs, one question just before it is asked.
#include <algorithm>
#include <optional>

#include "files/quiz_file.h"
#include "present/text.h"
#include "present/timing.h"
#include "quiz/quiz.h"
#include "quiz/results.h"

namespace quill {

namespace {

// Runs a test question by question: each gets a fresh title screen, its text, its shuffled choices
// and a pick loop that ends in one of these outcomes. Only Failed is counted by the caller. The
// hint window serves both the test's opening hint and the HINT entry of a question. The block must
// be read in order, header, questions, then grade comments, because reading and asking take turns.
enum class Outcome { Unmarked, Passed, Failed };

// ShowTitleBar takes the title from CurrentLine and empties it, so the title is set again for each
// screen.
void ShowTitleScreen(LessonState& s, const std::string& title) {
  s.CurrentLine = title;
  SetColours(s, 14, 0);
  s.tk.ClearScreen();
  ShowTitleBar(s);
}

void ShowHint(LessonState& s, const HintBlock& h) {
  HintWindow(s, static_cast<int>(h.lines.size()), h.width, h.lines);
}

Outcome AskQuestion(LessonState& s, const std::string& title, uint8_t marking, const TestQuestion& q) {
  Toolkit& tk = s.tk;
  ShowTitleScreen(s, title);
  const int lineCount = static_cast<int>(q.lines.size());
  size_t longest = 0;
  for (const std::string& l : q.lines) longest = std::max(longest, l.size());
  // Centres the block by its longest line, and all lines share that left edge: a longest line of
  // 40 gives column 20.
  const int col = (80 - static_cast<int>(longest)) / 2;
  for (int i = 1; i <= lineCount; ++i) {
    tk.MoveCursor(col, (lineCount >= 5 ? 4 : 5) + i);
    tk.MessageWriteLine(q.lines[static_cast<size_t>(i - 1)]);
  }

  const int choiceCount = static_cast<int>(q.choices.size());
  const std::vector<int> order = ShuffleOrder(s, choiceCount);
  // Choice 1 of the block is the right one. With order {3, 1, 2} it is found at index 1, so
  // position 2, letter B, is right.
  const int rightPosition =
      static_cast<int>(std::find(order.begin(), order.end(), 1) - order.begin()) + 1;
  const ChoiceRows rows = ChoiceLayout(choiceCount);
  MarkerList markers;
  for (int i = 1; i <= choiceCount; ++i) {
    const int row = rows.first + (i - 1) * rows.step;
    markers.push_back({3, row, std::string(" ") + static_cast<char>('A' + i - 1) + "."});
    tk.PutText(7, row, 14, 0, q.choices[static_cast<size_t>(order[static_cast<size_t>(i - 1)] - 1)]);
  }
  // HINT comes last, so its number is choiceCount + 1 and the choices keep numbers 1 to
  // choiceCount.
  if (q.hasHint) markers.push_back({3, 23, " HINT "});
  tk.PutText(2, 25, 14, 4, kPickInstruction);

  int tries = 0;
  int current = 1;
  for (;;) {
    current = PickMarker(s, markers, 0, 7, current);
    // Opening the hint costs no try.
    if (current > choiceCount) {
      ShowHint(s, q.hint);
      continue;
    }
    const bool right = current == rightPosition;
    if (right) {
      tk.AlertTone();
      return marking == 1 ? Outcome::Unmarked : Outcome::Passed;
    }
    BuzzSound(s);
    // Tries are counted in mode 2 only; in mode 1 neither test holds, and the loop goes on until
    // the right choice.
    if (marking == 3 || (marking == 2 && ++tries == 2)) return Outcome::Failed;
  }
}

}  // namespace

// The frame is worked out from the text size: count 3 and width 30 give top 11, left 23, bottom 16
// and right 56. The message window inside, columns 25 to 55 and rows 12 to 15, is one column and
// one row larger than the text.
void HintWindow(LessonState& s, int count, int width, const std::vector<std::string>& lines) {
  Toolkit& tk = s.tk;
  const int top = (17 - count) / 2 + 4;
  const int left = (77 - width) / 2;
  const int bottom = top + count + 2;
  const int right = left + width + 3;
  tk.OpenWindow(left, top, right, bottom, 14, 4, 2);
  tk.SetMessageWindow(left + 2, top + 1, right - 1, bottom - 1);
  tk.SetMessageColours(14, 4);
  tk.ClearScreen();
  for (int i = 0; i < count && i < static_cast<int>(lines.size()); ++i) tk.MessageWriteLine(lines[i]);
  for (;;) {
    tk.Waiting(WaitInfo{WaitKind::Hint, {}, -1});
    const InputEvent in = tk.WaitInput();
    if (in.Is(key::Enter) || in.Is(key::Esc) || in.Is(key::RightButton) || in.Is(key::MouseRight))
      break;
  }
  tk.CloseWindow();
  tk.SetMessageWindow(1, 1, kScreenCols, kScreenRows);
  // The window's colours were set on the toolkit only, so the lesson state still holds the ones to
  // restore.
  tk.SetMessageColours(s.TextColour, s.BackColour);
}

void RunMultipleChoiceTest(LessonState& s, BlockReader& r) {
  const std::string savedTitle = s.TitleText;
  TestReader reader(r);
  const TestHeader header = reader.ReadHeader();
  CheckMarkingMode(r, header.marking);
  ShowTitleScreen(s, header.title);
  if (header.hasHint) ShowHint(s, header.hint);

  int asked = 0;
  // Stays 0 in mode 1, where no question can fail.
  int failed = 0;
  while (std::optional<TestQuestion> q = reader.NextQuestion()) {
    ++asked;
    if (AskQuestion(s, header.title, header.marking, *q) == Outcome::Failed) ++failed;
  }
  const GradeCommentTable comments = reader.ReadComments();
  for (size_t i = 0; i < comments.size(); ++i) s.GradeComments[i + 1] = comments[i];
  // A test without questions has no grade, and so no results screen.
  if (asked > 0) ShowResults(s, static_cast<uint8_t>(asked), static_cast<uint8_t>(failed));
  s.TitleText = savedTitle;
}

}  // namespace quill
