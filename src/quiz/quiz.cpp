// The "#Q" family and "#QT", which finds a quiz or a test block and runs it.
#include "quiz/quiz.h"

#include "files/block.h"
#include "state/chapter.h"
#include "files/quiz_file.h"
#include "toolkit/text.h"

namespace quill {

void QuestionCommand(LessonState& s) {
  switch (TakeLetter(s)) {
    case 'T': RunQuizFile(s); break;
    case 'Q': AskTypedQuestion(s); break;
    case 'M': BranchCommand(s); break;
    default: break;
  }
}

void RunQuizFile(LessonState& s) {
  const char kindLetter = TakeLetter(s);
  if (kindLetter != 'Q' && kindLetter != 'T') return;
  const bool quiz = kindLetter == 'Q';
  // A compiled chapter holds the block right behind the command line; a text
  // chapter names a file beside it.
  const bool separate = !s.CompiledChapter;
  if (separate) {
    const std::string fileName = FileBaseName(s.CurrentLine) + (quiz ? ".QIZ" : ".TST");
    if (!OpenTypedFile(s, fileName, quiz ? kind::Quiz : kind::Test)) return;
  }
  s.CurrentLine.clear();
  BlockReader r(s.DataFile);
  try {
    if (quiz) {
      RunMatchingQuiz(s, r);
    } else {
      RunMultipleChoiceTest(s, r);
    }
  } catch (const BadBlock&) {
    // A block out of its ranges. Inside a compiled chapter the lines behind
    // it cannot be trusted either: the chapter ends.
    if (separate) s.DataFile.Close();
    ReportBadFormat(s);
    s.ChapterDone = true;
    return;
  }
  if (separate) s.DataFile.Close();
}

}  // namespace quill
