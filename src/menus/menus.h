// Chapter menus: the "#M" command that reads the lesson's one menu (from a
// ".MNU" file for a text chapter, from behind the command line in a compiled
// one), the menu page, and the reader's choice on it. Lesson control runs the
// chosen chapter.
#pragma once

#include "state/state.h"

namespace quill {

void MenuCommand(LessonState& s);  // "#M"
void LoadMenuFile(LessonState& s);
void LoadEmbeddedMenu(LessonState& s);
// Reads the menu data from DataFile at its position and fills the menu
// state and the widget's record. A malformed block (more than nine items, a
// length byte above its field) is reported as a bad format and ends the
// chapter; no menu is loaded then. Returns whether the menu was read.
bool LoadMenu(LessonState& s);
// Clears the screen in the menu page's background and shows the menu's
// title bar.
void DrawMenuPage(LessonState& s);
// Shows the menu with the highlight on MenuChoice and waits for the reader's
// choice, which MenuChoice keeps. True when it is a chapter (FileName is then
// its name), false for "QUIT".
bool ChooseChapter(LessonState& s);

}  // namespace quill
