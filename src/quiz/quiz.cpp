// The "#Q" family and "#QT", which finds a quiz or a test block and runs it.
#include "quiz/quiz.h"

#include "files/chapter.h"
#include "toolkit/text.h"

namespace quill {

char TakeLetter(LessonState& s) {
  std::string& line = s.CurrentLine;
  if (line.empty()) return '\0';
  const char letter = line[0];
  const size_t comma = line.find(',');
  if (comma != std::string::npos) line.erase(0, comma + 1);
  return letter;
}

void QuestionCommand(LessonState& s) {
  switch (TakeLetter(s)) {
    case 'T': RunQuizFile(s); break;
    case 'Q': AskTypedQuestion(s); break;
    case 'M': BranchCommand(s); break;
    default: break;
  }
}

void RunQuizFile(LessonState& s) {
  (void)s;
}

}  // namespace quill
