// "#E" erasing and "#S" shifting, saved screens, copies and moves.
#pragma once

#include "state/state.h"

namespace quill {

void EraseCommand(LessonState& s);  // "#E"
void ShiftCommand(LessonState& s);  // "#S"

}  // namespace quill
