// The "#W" pause: the button bar on row 25 and the hyperword stops.
#include "pause/pause.h"

namespace quill {

void RunPause(LessonState& s) {
  s.CurrentLine.clear();
  s.HyperwordCount = 0;
}

void QuitChapter(LessonState& s) {
  s.ChapterDone = true;
  s.BarDone = true;
}

void OpenTopicFile(LessonState&, int) {}

}  // namespace quill
