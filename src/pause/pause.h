// The "#W" end-of-page pause with its button bar.
#pragma once

#include "lesson/state.h"

namespace quill {

void RunPause(LessonState& s);  // "#W"
void QuitChapter(LessonState& s);

// Help and hypertext (kind 1 help, 2 hypertext). Until the help and hypertext
// readers land, choosing them does nothing.
void OpenTopicFile(LessonState& s, int kind);

}  // namespace quill
