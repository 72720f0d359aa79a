// Start-up, the lesson's course and the chapter line loop.
#include "lesson/lesson.h"

#include <algorithm>
#include <cctype>

#include "toolkit/text.h"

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

namespace {

bool SameChapter(const std::string& a, const std::string& b) {
  const std::string x = FileBaseName(a), y = FileBaseName(b);
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
           return std::toupper(static_cast<unsigned char>(p)) == std::toupper(static_cast<unsigned char>(q));
         });
}

bool IsCommand(const std::string& line, char family) {
  return line.size() >= 2 && line[0] == '#' && line[1] == family;
}

// Reads the first chapter, without playing it, for the "#M" that gives the
// lesson its menu. The menu is looked for up to the chapter's first pause,
// question or end: what follows may hold data blocks that only playing the
// chapter reads.
void LoadFirstChaptersMenu(LessonState& s) {
  const std::string first = s.FileName;
  if (!FindLessonFile(s.dir, first) &&
      !FindLessonFile(s.dir, std::string(LessonBaseName) + ".bin"))
    return;  // no first chapter: no menu
  s.ChapterDone = false;
  LocateChapter(s);
  if (s.ChapterDone) return;
  OpenChapter(s);
  while (!s.ChapterDone) {
    if (!s.CompiledChapter && s.ChapterText.AtEnd()) break;
    ReadScriptLine(s);
    if (IsCommand(s.CurrentLine, 'M')) {
      s.CurrentLine.erase(0, 2);
      MenuCommand(s);
      break;
    }
    if (IsCommand(s.CurrentLine, 'W') || IsCommand(s.CurrentLine, 'Q') || IsCommand(s.CurrentLine, 'X')) break;
  }
  CloseChapter(s);
  s.ChapterDone = false;
  s.CurrentLine.clear();
}

// The chapter the reader asked to start at, then the menu (if the first
// chapter gives one) with that chapter lit when it is one of its items.
void RunLessonFrom(LessonState& s) {
  s.MenuLoaded = false;
  LoadFirstChaptersMenu(s);
  s.FileName = s.startChapter;
  RunChapter(s);
  if (!s.MenuLoaded) return;
  int16_t lit = 1;
  for (int i = 1; i <= s.MenuItemCount; ++i)
    if (SameChapter(s.ChapterNames[static_cast<size_t>(i)], s.startChapter)) lit = static_cast<int16_t>(i);
  RunChapterMenu(s, lit);
}

}  // namespace

void RunLesson(LessonState& s) {
  // Starting at the first chapter is starting as ever.
  if (!s.startChapter.empty() && !SameChapter(s.startChapter, LessonBaseName)) {
    RunLessonFrom(s);
    return;
  }
  s.MenuLoaded = false;
  RunChapter(s);
  if (s.MenuLoaded) RunChapterMenu(s);
}

void RunChapterMenu(LessonState& s, int16_t lit) {
  DrawMenuPage(s);
  s.MenuChoice = lit;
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
