// "#QM": a question whose answer chooses the branch of the script that runs
// next, and the jumps back to a question and on past its branches. A text
// chapter finds its targets by label lines, a compiled one by the offsets
// of its question table.
#include <algorithm>

#include "state/chapter.h"
#include "present/text.h"
#include "quiz/quiz.h"

namespace quill {

namespace {

constexpr size_t kChoiceLength = 70;
const char* const kBranchInstruction =
    " Use SPACEBAR or MOUSE to move Cursor.  Press ENTER or MOUSE button to select. ";

// The compiled chapter resumes at `offset`. A question without a table
// entry (number above 9) or an offset of 0 ends the chapter; an offset below
// the body (into the header) is refused, as page back refuses one, and the
// reading goes on; an offset past the end fails as every read past the end
// does.
void JumpTo(LessonState& s, int32_t offset) {
  if (offset == 0) {
    s.ChapterDone = true;
    return;
  }
  if (offset < kChapterBodyOffset) return;
  // The chapter stays open: a jump is a seek (within the buffer when the
  // target is near), so a lesson that jumps often costs no system calls.
  s.DataFile.Seek(offset);
}

const QuestionRecord* BranchRecord(LessonState& s) {
  if (s.BranchQuestion > kMaxQuestion) {
    s.ChapterDone = true;
    return nullptr;
  }
  return &s.QuestionTable[s.BranchQuestion];
}

void JumpBack(LessonState& s) {
  if (s.CompiledChapter) {
    if (const QuestionRecord* r = BranchRecord(s)) JumpTo(s, r->qOffset);
    return;
  }
  s.ChapterText.Seek(0);  // the search starts at the top
  SkipToLabel(s, "@Q" + s.CurrentLine);
}

void JumpForward(LessonState& s) {
  if (s.CompiledChapter) {
    if (const QuestionRecord* r = BranchRecord(s)) JumpTo(s, r->cOffset);
    return;
  }
  SkipToLabel(s, "@C" + s.CurrentLine);
}

}  // namespace

void SkipToLabel(LessonState& s, const std::string& label) {
  for (;;) {
    s.tk.Host().Checkpoint();  // the search can be long: the reader can stop it
    ReadScriptLine(s);
    if (s.CurrentLine == label) {
      s.CurrentLine.clear();
      return;
    }
    // A text chapter reads nothing past its end: the search, and the
    // chapter, end there.
    if (!s.CompiledChapter && s.ChapterText.AtEnd()) {
      s.CurrentLine.clear();
      s.ChapterDone = true;
      return;
    }
  }
}

void AskBranchQuestion(LessonState& s) {
  Toolkit& tk = s.tk;
  ReadNumberPair(s);
  s.BranchQuestion = s.PairFirst;
  const int n = std::min<int>(s.PairSecond, kMaxAnswers);
  if (n == 0) return;  // nothing to ask; the chapter goes on
  std::vector<std::string> choices;
  for (int i = 0; i < n; ++i) {
    ReadScriptLine(s);
    choices.push_back(s.CurrentLine.substr(0, kChoiceLength));
  }
  const ChoiceRows rows = ChoiceLayout(n);
  MarkerList markers;
  for (int i = 1; i <= n; ++i) {
    const int row = rows.first + (i - 1) * rows.step;
    markers.push_back({3, row, std::string(" ") + static_cast<char>('A' + i - 1) + "."});
    tk.PutText(7, row, s.TextColour, s.BackColour, choices[static_cast<size_t>(i - 1)]);
  }
  tk.PutText(1, 25, 14, 4, kBranchInstruction);
  const int k = PickMarker(s, markers, 0, 7, 1);
  s.CurrentLine.clear();
  if (s.CompiledChapter) {
    if (const QuestionRecord* r = BranchRecord(s)) JumpTo(s, r->answers[static_cast<size_t>(k)]);
    return;
  }
  SkipToLabel(s, std::string("@") + static_cast<char>('0' + k));
}

void BranchCommand(LessonState& s) {
  const char action = TakeLetter(s);
  switch (action) {
    case 'A': AskBranchQuestion(s); break;
    case 'L': JumpBack(s); break;
    case 'C': JumpForward(s); break;
    default: break;
  }
}

}  // namespace quill
