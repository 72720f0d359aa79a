// "#H" areas, lines, pointers and highlights; "#B" boxes.
#include "present/boxes.h"

namespace quill {

void HighlightCommand(LessonState& s) { s.CurrentLine.clear(); }
void BoxCommand(LessonState& s) { s.CurrentLine.clear(); }

}  // namespace quill
