// Help and hypertext topics. Both files are opened afresh at every use: the
// index is read, the file closed, and opened again to read the one topic
// that is shown. Nothing is kept between uses.
#include "pause/help.h"

#include <algorithm>

#include "files/block.h"
#include "state/chapter.h"
#include "files/topic_file.h"
#include "present/timing.h"
#include "toolkit/widgets.h"

namespace quill {

namespace {

constexpr int kHelpSlot = 10;
constexpr int kNotDefinedWaitMs = 20000;
constexpr int kTopicFrameStyle = 2;  // double line, no shadow

// Help topics are yellow on blue, hypertext topics black on cyan.
constexpr int kHelpFg = 14, kHelpBg = 1;
constexpr int kHyperFg = 0, kHyperBg = 3;

int FloorDiv(int a, int b) {
  const int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

TopicWindow LayOutTopicWindow(int height, int width) {
  TopicWindow w;
  w.y1 = 4 + FloorDiv(17 - height, 2);
  w.x1 = FloorDiv(77 - width, 2);
  w.y2 = w.y1 + height + 2;
  w.x2 = w.x1 + width + 3;
  return w;
}

void OpenTopicFile(LessonState& s, int kind) {
  if (kind != 1 && kind != 2) return;
  TopicIndex index;
  index.fileName = TopicFileName(kind == 1 ? s.HelpName : s.HyperName, kind);
  index.kind = std::string(kind == 1 ? kind::Help : kind::Hyper);
  if (!ReadTopicIndex(s, index)) return;
  if (kind == 1)
    ShowHelp(s, index);
  else
    LookUpHyperword(s, index);
}

bool ReadTopicIndex(LessonState& s, TopicIndex& index) {
  auto found = s.folder.Find(s.dir, index.fileName);
  if (!found) {
    NoteNonRegular(s, index.fileName);
    ReportMissingFile(s, index.fileName);
    s.BarDone = true;
    return false;
  }
  index.path = *found;
  ByteFile file;
  file.Open(index.path);
  BlockReader r(file, index.fileName);
  std::vector<TopicEntry> entries;
  try {
    r.Signature(index.kind, index.kind == kind::Help ? "help file" : "hypertext file");
    entries = ReadTopicIndex(r);
  } catch (const BadBlock&) {
    // Another kind, more entries than the index holds, or a word longer
    // than its field.
    ReportBadFormat(s);
    s.BarDone = true;
    return false;
  }
  index.words.clear();
  index.positions.clear();
  for (TopicEntry& e : entries) {
    index.words.push_back(std::move(e.word));
    index.positions.push_back(e.position);
  }
  return true;
}

void ShowHelp(LessonState& s, TopicIndex& index) {
  Toolkit& tk = s.tk;
  tk.SaveScreenSlot(kHelpSlot);
  ListExitKeys(tk, {key::Enter, key::LeftButton});
  const ListResult chosen = ListSelect(tk, index.words, 30);
  tk.RestoreScreenSlot(kHelpSlot);
  tk.FreeScreenSlot(kHelpSlot);
  if (chosen.key == key::Esc || chosen.key == key::RightButton) return;
  // An empty list has nothing to choose: no topic, the bar comes back.
  if (chosen.index < 1 || chosen.index > static_cast<int>(index.positions.size())) return;
  index.found = chosen.index;
  ShowTopic(s, index.positions[static_cast<size_t>(chosen.index - 1)], index);
}

void LookUpHyperword(LessonState& s, TopicIndex& index) {
  // Exact: case and blanks count. The last entry that matches wins.
  index.found = 0;
  for (size_t i = 0; i < index.words.size(); ++i)
    if (index.words[i] == s.SelectedWord) index.found = static_cast<int>(i) + 1;
  if (index.found > 0) {
    ShowTopic(s, index.positions[static_cast<size_t>(index.found - 1)], index);
    return;
  }
  s.tk.MessageWriteLine("That word is not defined!");
  TimedWait(s, kNotDefinedWaitMs);
}

void ShowTopic(LessonState& s, int32_t position, const TopicIndex& index) {
  Toolkit& tk = s.tk;
  const bool help = index.kind == kind::Help;
  const int fg = help ? kHelpFg : kHyperFg;
  const int bg = help ? kHelpBg : kHyperBg;

  Topic topic;
  {
    ByteFile file;
    file.Open(index.path);
    BlockReader r(file, index.fileName);
    try {
      topic = ReadTopic(r, position, index.found > 0 ? index.words[static_cast<size_t>(index.found - 1)] : "");
    } catch (const BadBlock&) {
      // A line longer than a topic line can be.
      ReportBadFormat(s);
      s.BarDone = true;
      return;
    }
  }
  const TopicWindow w = LayOutTopicWindow(topic.height, topic.width);

  // A window too large for the screen is cut to it (the toolkit draws and
  // saves only what lies on the screen), and so is the text area inside it.
  const int windowsBefore = tk.OpenWindowCount();
  tk.OpenWindow(w.x1, w.y1, w.x2, w.y2, fg, bg, kTopicFrameStyle);
  tk.SetMessageWindow(std::max(w.x1 + 2, 1), std::max(w.y1 + 1, 1),
                      std::min(w.x2 - 1, kScreenCols), std::min(w.y2 - 1, kScreenRows));
  tk.SetMessageColours(fg, bg);
  tk.ClearScreen();
  for (const std::string& line : topic.lines) tk.MessageWriteLine(line);

  for (;;) {
    tk.Waiting(WaitInfo{WaitKind::Hint, {}, -1});
    const InputEvent in = tk.WaitInput();
    if (in.Is(key::Esc) || in.Is(key::Enter) || in.Is(key::LeftButton) || in.Is(key::RightButton))
      break;
  }
  // Close only the topic's own window (none opened when ten were open).
  if (tk.OpenWindowCount() > windowsBefore) tk.CloseWindow();
  // The message colours stay the topic's until the lesson sets its own.
  tk.SetMessageWindow(1, 1, kScreenCols, kScreenRows);
}

}  // namespace quill
