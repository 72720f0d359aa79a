// "#H" areas, lines, pointers and highlights; "#B" boxes filled with the
// following script lines.
#pragma once

#include "state/state.h"

namespace quill {

void HighlightCommand(LessonState& s);  // "#H"
void BoxCommand(LessonState& s);        // "#B"

}  // namespace quill
