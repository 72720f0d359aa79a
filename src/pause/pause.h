// The "#W" end-of-page pause with its button bar.
#pragma once

#include "state/state.h"

namespace quill {

void RunPause(LessonState& s);  // "#W"
void QuitChapter(LessonState& s);

}  // namespace quill
