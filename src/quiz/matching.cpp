// The matching quiz: questions on the left, their answers shuffled on the
// right; the reader picks a question, then the answer that belongs to it.
#include <algorithm>

#include "files/quiz_file.h"
#include "present/text.h"
#include "present/timing.h"
#include "quiz/quiz.h"
#include "quiz/results.h"

namespace quill {

// Plays one matching round from a quiz block: it reads and checks the block, shuffles the answers,
// draws both columns, then alternates a question turn and an answer turn until each question has a
// final letter. Questions are known by their pair number and answers by their screen position, and
// the shuffled order links the two. The marking mode decides how many wrong answers a turn allows
// and whether results follow.
const char* const kPickInstruction =
    "Use SPACEBAR or MOUSE to move Cursor.  Press ENTER or MOUSE button to select.";

namespace {

// The trailing blanks cover the rest of the pick instruction, which is written at the same place.
const char* const kAlreadyAnswered =
    " This question has already been answered.  Try another.                       ";
constexpr int kAlreadyAnsweredMs = 2000;
constexpr int kRightFlashMs = 1000;
// 15 plus 128, the amount the "~F" markup code adds to a text colour.
constexpr int kBlinkingWhite = 143;

}  // namespace

void CheckMarkingMode(BlockReader& r, uint8_t mode) {
  if (mode < 1 || mode > 3)
    r.Fail(r.Pos(), "marking mode " + std::to_string(mode) + " is not 1, 2 or 3");
}

void RunMatchingQuiz(LessonState& s, BlockReader& r) {
  Toolkit& tk = s.tk;
  // ShowTitleBar overwrites TitleText with the quiz title, so the lesson's own title is kept here
  // and put back at the end.
  const std::string savedTitle = s.TitleText;
  const QuizData quiz = ReadQuizBlock(r);
  CheckMarkingMode(r, quiz.marking);
  // GradeComments is filled from entry 1, so comment 0 of the block goes to entry 1.
  for (size_t i = 0; i < quiz.comments.size(); ++i) s.GradeComments[i + 1] = quiz.comments[i];
  tk.HideCursor();

  const int n = static_cast<int>(quiz.pairs.size());
  // Entries 1..n; index 0 is unused.
  const std::vector<int> order = ShuffleOrder(s, n);  // position i shows answer order[i - 1]
  std::vector<char> rightLetter(n + 1u);
  std::vector<bool> picked(n + 1u, false);
  std::vector<char> finalLetter(n + 1u, ' ');
  // Inverts the shuffle: with order {2, 3, 1}, pair 2 is shown at A, pair 3 at B and pair 1 at C,
  // so rightLetter[1] is 'C'.
  for (int i = 1; i <= n; ++i) rightLetter[order[i - 1u]] = static_cast<char>('A' + i - 1);

  // Up to five pairs stand on every other row, 10 to 18; more pairs use consecutive rows from 10.
  auto rowOf = [n](int i) { return n <= 5 ? 10 + (i - 1) * 2 : 10 + (i - 1); };
  MarkerList questionMarkers, answerMarkers;
  for (int i = 1; i <= n; ++i) {
    const char letter = static_cast<char>('A' + i - 1);
    questionMarkers.push_back({quiz.questionColumn, rowOf(i), std::string(1, letter) + "."});
    answerMarkers.push_back({quiz.answerColumn, rowOf(i), std::string(1, letter + ('a' - 'A')) + "."});
  }
  auto writeQuestion = [&](int q, int fg) {
    tk.PutText(quiz.questionColumn + 4, rowOf(q), fg, 0, quiz.pairs[q - 1u].first);
  };
  // Takes a screen position, not a pair number, unlike writeQuestion.
  auto writeAnswer = [&](int i, int fg, int bg) {
    tk.PutText(quiz.answerColumn + 4, rowOf(i), fg, bg, quiz.pairs[order[i - 1u] - 1u].second);
  };

  s.CurrentLine = quiz.title;
  SetColours(s, 14, 0);
  tk.ClearScreen();
  ShowTitleBar(s);
  s.CursorY = 5;
  for (const std::string& line : quiz.intro) {
    tk.MoveCursor(quiz.introColumn, s.CursorY);
    tk.MessageWrite(line);
    ++s.CursorY;
  }
  for (int i = 1; i <= n; ++i) {
    tk.PutText(quiz.questionColumn, rowOf(i), 15, 0, questionMarkers[i - 1u].label);
    writeQuestion(i, 14);
    tk.PutText(quiz.answerColumn, rowOf(i), 15, 0, answerMarkers[i - 1u].label);
    writeAnswer(i, 14, 0);
  }

  auto unfinished = [&] {
    return std::any_of(finalLetter.begin() + 1, finalLetter.end(), [](char c) { return c == ' '; });
  };
  while (unfinished()) {
    // The question turn: an answered question cannot be chosen again.
    int q = 0;
    for (;;) {
      tk.PutText(2, 23, 14, 4, kPickInstruction);
      q = PickMarker(s, questionMarkers, 15, 0, 1);
      // Questions that ended on a wrong answer are refused too. The outer loop runs only while
      // some question is still open, so there is one left to choose.
      if (!picked[q]) break;
      tk.PutText(2, 23, 14, 4, kAlreadyAnswered);
      TimedWait(s, kAlreadyAnsweredMs);
    }
    picked[q] = true;
    writeQuestion(q, kBlinkingWhite);

    // The answer turn, marked by the quiz's mode.
    int tries = 0;
    for (;;) {
      tk.PutText(2, 23, 14, 4, kPickInstruction);
      const int k = PickMarker(s, answerMarkers, 15, 0, 1);
      const char chosen = static_cast<char>('A' + k - 1);
      if (chosen == rightLetter[q]) {
        finalLetter[q] = chosen;
        tk.AlertTone();
        writeQuestion(q, 15);
        writeAnswer(k, kBlinkingWhite, 4);
        TimedWait(s, kRightFlashMs);
        writeAnswer(k, 14, 0);
        break;
      }
      BuzzSound(s);
      if (quiz.marking == 1) continue;
      // The first wrong answer makes tries 1 and gives another go; the second makes it 2 and falls
      // through. Mode 3 falls through at once.
      if (quiz.marking == 2 && ++tries < 2) continue;
      finalLetter[q] = chosen;
      writeQuestion(q, 15);
      break;
    }
    for (const Marker& m : answerMarkers) tk.PutText(m.col, m.row, 15, 0, m.label);
  }

  // In mode 1 a turn ends only on the right answer, so there would be nothing wrong to count.
  if (quiz.marking != 1) {
    int wrong = 0;
    for (int q = 1; q <= n; ++q) wrong += finalLetter[q] != rightLetter[q];
    ShowResults(s, static_cast<uint8_t>(n), static_cast<uint8_t>(wrong));
  }
  s.TitleText = savedTitle;
}

}  // namespace quill
