// Chapter menus: the "#M" command that reads the lesson's one menu (from a
// ".MNU" file for a text chapter, from behind the command line in a compiled
// one) and the menu loop that runs the chosen chapters.
#pragma once

#include "lesson/state.h"

namespace quill {

void MenuCommand(LessonState& s);  // "#M"
void LoadMenuFile(LessonState& s);
void LoadEmbeddedMenu(LessonState& s);
// Reads the menu data from DataFile at its position and fills the menu
// state and the widget's record. A malformed block (more than nine items, a
// length byte above its field) is reported as a bad format and ends the
// chapter; no menu is loaded then. Returns whether the menu was read.
bool LoadMenu(LessonState& s);
// The menu loop: runs the chosen chapters until the reader picks "QUIT".
void RunChapterMenu(LessonState& s);

}  // namespace quill
