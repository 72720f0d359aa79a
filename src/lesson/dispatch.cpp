// The dispatch of each script line by its first character, and of each
// command line by its family letter.
#include <array>

#include "lesson/lesson.h"
#include "menus/menus.h"
#include "pause/pause.h"
#include "present/boxes.h"
#include "present/erase.h"
#include "present/text.h"
#include "present/timing.h"
#include "quiz/quiz.h"
#include "screens/library.h"
#include "screens/pictures.h"

namespace quill {
namespace {

constexpr char kCommandChar = '#';
constexpr char kRawChar = '{';
constexpr char kPageMarkChar = '%';
constexpr uint8_t kPageMarkByte = 136;

using Handler = void (*)(LessonState&);

void EndChapter(LessonState& s) { s.ChapterDone = true; }

// The handler of each family letter "A".."Z"; a letter with none is ignored,
// like any family the player does not know.
constexpr std::array<Handler, 26> MakeCommandTable() {
  std::array<Handler, 26> t{};
  t['A' - 'A'] = RunPictureCommand;
  t['B' - 'A'] = BoxCommand;
  t['C' - 'A'] = PlaceCursor;
  t['D' - 'A'] = DelayCommand;
  t['E' - 'A'] = EraseCommand;
  t['G' - 'A'] = ScreenCommand;
  t['H' - 'A'] = HighlightCommand;
  t['M' - 'A'] = MenuCommand;
  t['N' - 'A'] = SoundCommand;
  t['Q' - 'A'] = QuestionCommand;
  t['R' - 'A'] = PlaceRow;
  t['S' - 'A'] = ShiftCommand;
  t['T' - 'A'] = ShowTitleBar;
  t['U' - 'A'] = DosCommand;
  t['W' - 'A'] = RunPause;
  t['X' - 'A'] = EndChapter;
  return t;
}
constexpr std::array<Handler, 26> kCommandTable = MakeCommandTable();

}  // namespace

void DispatchLine(LessonState& s) {
  Toolkit& tk = s.tk;
  s.CursorY = static_cast<uint8_t>(tk.CursorRow());
  s.CursorX = static_cast<uint8_t>(tk.CursorColumn());

  if (s.CurrentLine.empty()) {
    ++s.CursorY;
    tk.MoveCursor(s.CursorX, s.CursorY);
    return;
  }
  const char first = s.CurrentLine.front();
  if (first == kCommandChar) {
    DispatchCommand(s);
  } else if (first == kRawChar) {
    // Raw text: no markup, yellow on black, and the next line starts at
    // column 1. The lesson's own colours stay as they are.
    tk.SetCursorWriteColours(14, 0);
    tk.PutLineAtCursor(std::string_view(s.CurrentLine).substr(1));
    s.CurrentLine.clear();
  } else if (first == kPageMarkChar || static_cast<uint8_t>(first) == kPageMarkByte) {
    ++s.PageCount;
  } else {
    RenderTextLine(s);
  }
}

void DispatchCommand(LessonState& s) {
  // Only "#" and the family letter are removed; each handler strips its own
  // sub-letter and separators.
  std::string& line = s.CurrentLine;
  if (line.size() < 2) {
    line.clear();
    return;
  }
  const char family = line[1];
  line.erase(0, 2);
  if (family < 'A' || family > 'Z') return;
  if (Handler h = kCommandTable[family - 'A']) h(s);
}

}  // namespace quill
