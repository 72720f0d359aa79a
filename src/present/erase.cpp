// "#E" erasing and "#S" shifting, saved screens, copies and moves.
#include "present/erase.h"

namespace quill {

void EraseCommand(LessonState& s) { s.CurrentLine.clear(); }
void ShiftCommand(LessonState& s) { s.CurrentLine.clear(); }

}  // namespace quill
