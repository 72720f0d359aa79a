// Start-up, the lesson's course and the chapter line loop.
#include "lesson/lesson.h"

#include "state/chapter.h"
#include "menus/menus.h"
#include "present/text.h"

namespace quill {

int PlayLesson(LessonState& s) {
  InitPlayer(s);

  StartLesson(s);

  Toolkit& tk = s.tk;
  tk.ClearScreen();
  ShowClosingScreen(s);
  tk.ShowCursor();
  tk.Flush();
  return 0;
}

void InitPlayer(LessonState& s) {
  s.ClickTyping = false;
  s.SlowTyping = false;
  s.CompiledChapter = false;
  s.FileName.clear();
  s.ScreensName = "SCREENS";

  Toolkit& tk = s.tk;
  tk.InitScreen();
  tk.InitMouse();
  tk.InitWindows();
  tk.InitListWidget();

  SetColours(s, 7, 0);
  tk.ClearScreen();
}

void StartLesson(LessonState& s) {
  s.tk.HideCursor();
  s.FileName = std::string(LessonBaseName) + ".chp";
  s.NormalColours = {14, 1};
  s.HighlightColours = {15, 1};
  s.HelpName = LessonBaseName;
  s.HyperName = LessonBaseName;
  RunLesson(s);
}

void RunLesson(LessonState& s) {
  s.MenuLoaded = false;
  RunChapter(s);
  if (s.MenuLoaded) RunChapterMenu(s);
}

void RunChapterMenu(LessonState& s) {
  DrawMenuPage(s);
  s.MenuChoice = 1;
  while (ChooseChapter(s)) {
    RunChapter(s);
    DrawMenuPage(s);
  }
}

void RunChapter(LessonState& s) {
  s.ChapterDone = false;
  LocateChapter(s);
  if (s.ChapterDone) return;
  OpenChapter(s);
  if (s.ChapterDone) return;

  while (!s.ChapterDone) {
    // A text chapter with no "#X" ends at the end of its file instead of
    // reading empty lines for ever. A compiled chapter has no such end: a
    // read past its end is a run-time error.
    if (!s.CompiledChapter && s.ChapterText.AtEnd()) break;
    // A lesson that jumps back without waiting never reaches a wait: the
    // host looks for Ctrl-C and the ending signals here.
    s.tk.Host().Checkpoint();
    ReadScriptLine(s);
    DispatchLine(s);
  }
  CloseChapter(s);
}

}  // namespace quill
