#include "menus/menus.h"

#include "state/chapter.h"
#include "files/menu_file.h"
#include "present/text.h"
#include "present/timing.h"
#include "toolkit/text.h"

namespace quill {
namespace {

constexpr int32_t kAlreadyCreatedWaitMs = 20000;

// A second "#M": the lesson has its menu already, and the chapter ends.
bool RefuseSecondMenu(LessonState& s) {
  if (!s.MenuLoaded) return false;
  s.tk.MessageWriteLine("Menu has already been created!");
  TimedWait(s, kAlreadyCreatedWaitMs);
  s.ChapterDone = true;
  return true;
}

}  // namespace

// The page is cleared in its own background; the lesson's colours stay as
// they are (the title bar gives them back, and the clearing colours with
// them), so the chapters chosen from it draw as they would without a menu.
void DrawMenuPage(LessonState& s) {
  s.tk.SetMessageColours(s.TextColour, s.MenuPageBg);
  s.tk.ClearScreen();
  s.CurrentLine = std::to_string(s.MenuTitleFg) + "," + std::to_string(s.MenuTitleBg) + "," + s.MenuTitle;
  ShowTitleBar(s);
}

void MenuCommand(LessonState& s) {
  if (s.CompiledChapter)
    LoadEmbeddedMenu(s);
  else
    LoadMenuFile(s);
}

void LoadMenuFile(LessonState& s) {
  if (RefuseSecondMenu(s)) return;
  s.FileName = FileBaseName(s.CurrentLine) + ".MNU";
  s.CurrentLine.clear();
  if (!OpenTypedFile(s, s.FileName, kind::Menu)) return;
  if (LoadMenu(s)) s.MenuLoaded = true;
  s.DataFile.Close();
}

void LoadEmbeddedMenu(LessonState& s) {
  s.CurrentLine.clear();
  if (RefuseSecondMenu(s)) return;
  if (LoadMenu(s)) s.MenuLoaded = true;
}

bool LoadMenu(LessonState& s) {
  MenuData m;
  try {
    BlockReader r(s.DataFile);
    m = ReadMenuBlock(r);
  } catch (const BadBlock&) {
    ReportBadFormat(s);
    s.ChapterDone = true;
    return false;
  }
  MenuRecord& w = s.ChapterMenu;
  MenuDefaults(w);
  s.MenuItemCount = static_cast<uint8_t>(m.items.size());
  s.MenuTitle = m.title;
  s.MenuTitleFg = m.titleFg;
  s.MenuTitleBg = m.titleBg;
  s.MenuPageBg = m.pageBg;
  for (auto& name : s.ChapterNames) name.clear();
  w.title1 = m.heading1;
  w.title2 = m.heading2;
  w.items.clear();
  for (size_t i = 0; i < m.items.size(); ++i) {
    s.ChapterNames[i + 1] = m.items[i].chapter;
    w.items.push_back(m.items[i].caption);
  }
  w.items.push_back("QUIT");
  w.columns = s.MenuItemCount <= 5 ? 1 : 2;
  w.prefixStyle = 0;
  w.left = 0;
  w.top = 10;
  w.boxStyle = m.frameStyle;
  w.highlightFg = m.highlightFg;
  w.highlightBg = m.highlightBg;
  w.itemFg = m.itemFg;
  w.windowBg = m.boxBg;
  w.boxFg = m.frameFg;
  w.margin = 3;
  w.escEnds = false;
  return true;
}

bool ChooseChapter(LessonState& s) {
  int choice = s.MenuChoice;
  int exitCode = 0;
  ShowMenu(s.tk, s.ChapterMenu, false, choice, exitCode);
  s.MenuChoice = static_cast<int16_t>(choice);
  if (s.MenuChoice > s.MenuItemCount) return false;
  s.FileName = s.ChapterNames[static_cast<size_t>(s.MenuChoice)];
  return true;
}

}  // namespace quill
