// Lesson control: start-up, the lesson's course, the chapter line loop and
// the dispatch of each script line, and the closing screen.
#pragma once

#include "state/state.h"

namespace quill {

// The whole program on a given console: start-up, the lesson, the closing
// screen. Returns the exit code (0). A run-time input/output error escapes as
// RuntimeError for main to report once the host is given back.
int PlayLesson(LessonState& s);

// Start-up before the lesson: the typing and chapter flags reset, the
// toolkit's screen, mouse, windows and list widget set up, and the screen
// cleared in white on black.
void InitPlayer(LessonState& s);
void StartLesson(LessonState& s);
// The first chapter and then the menu; with LessonState::startChapter, that
// chapter instead (the first is only read for its menu), then the menu.
void RunLesson(LessonState& s);
void RunChapter(LessonState& s);
// The menu loop: runs the chosen chapters until the reader picks "QUIT".
void RunChapterMenu(LessonState& s, int16_t lit = 1);
void DispatchLine(LessonState& s);
void DispatchCommand(LessonState& s);
void ShowClosingScreen(LessonState& s);

}  // namespace quill
