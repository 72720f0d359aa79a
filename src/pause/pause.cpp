// The "#W" pause: a bar of buttons on row 25, joined by the hyperwords of the
// page as further stops. The reader walks a highlight over the stops and
// chooses one; CONTINUE, QUIT and PAGEBACK end the pause, HELP and the
// hyperwords open a topic and bring the bar back.
#include "pause/pause.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/chapter.h"
#include "pause/help.h"
#include "toolkit/widgets.h"

namespace quill {

namespace {

constexpr int kMaxBarButtons = 4 + kMaxHyperwords;
constexpr int kBarRow = 25;

constexpr const char* kHelpCaption = "   HELP   ";
constexpr const char* kContinueCaption = " CONTINUE ";
constexpr const char* kPageBackCaption = " PAGEBACK ";
constexpr const char* kQuitCaption = "   QUIT   ";

// Unlit stops are black on light grey (as the renderer draws hyperwords);
// the current stop is white on red.
constexpr int kUnlitFg = 0, kUnlitBg = 7;
constexpr int kLitFg = 15, kLitBg = 4;

enum class Action : uint8_t { Help, Continue, PageBack, Quit, Hyperword };

struct BarButton {
  int16_t col = 0;
  int16_t row = 0;
  std::string caption;  // at most 30 characters
  Action action = Action::Hyperword;
};

struct ButtonBar {
  uint8_t count = 0;
  uint8_t current = 1;
  int16_t step = 1;
  uint8_t lastKey = 0;
  std::array<BarButton, kMaxBarButtons + 1> buttons{};  // entries 1..count
};

struct FixedButton {
  Action action;
  int16_t col;
};

struct Layout {
  int fixedCount;
  std::array<FixedButton, 4> fixed;
};

// Layouts 1..8, chosen by 1 + 2 per "N" + 1 per "H" + 4 per "P". Layout 8
// puts PAGEBACK after CONTINUE, the others before it.
constexpr std::array<Layout, 9> kLayouts{{
    {0, {}},
    {2, {{{Action::Continue, 20}, {Action::Quit, 45}}}},
    {3, {{{Action::Help, 10}, {Action::Continue, 35}, {Action::Quit, 60}}}},
    {1, {{{Action::Continue, 35}}}},
    {2, {{{Action::Help, 20}, {Action::Continue, 45}}}},
    {3, {{{Action::PageBack, 10}, {Action::Continue, 35}, {Action::Quit, 60}}}},
    {4,
     {{{Action::Help, 6}, {Action::PageBack, 25}, {Action::Continue, 45}, {Action::Quit, 65}}}},
    {2, {{{Action::PageBack, 20}, {Action::Continue, 45}}}},
    {3, {{{Action::Help, 10}, {Action::Continue, 35}, {Action::PageBack, 60}}}},
}};

const char* CaptionOf(Action a) {
  switch (a) {
    case Action::Help: return kHelpCaption;
    case Action::Continue: return kContinueCaption;
    case Action::PageBack: return kPageBackCaption;
    case Action::Quit: return kQuitCaption;
    case Action::Hyperword: break;
  }
  return "";
}

// Takes the pause letters from the line, consuming all of it. Counted in an
// int so that a long line of letters cannot wrap back into a valid layout.
int LayoutNumber(LessonState& s) {
  int number = 1;
  for (char c : s.CurrentLine) {
    if (c == 'N') number += 2;
    else if (c == 'H') number += 1;
    else if (c == 'P') number += 4;
  }
  s.CurrentLine.clear();
  return number;
}

void BuildBar(const LessonState& s, const Layout& layout, ButtonBar& bar) {
  bar.count = 0;
  for (int i = 0; i < layout.fixedCount; ++i) {
    BarButton& b = bar.buttons[++bar.count];
    b.col = layout.fixed[i].col;
    b.row = kBarRow;
    b.caption = CaptionOf(layout.fixed[i].action);
    b.action = layout.fixed[i].action;
    if (b.action == Action::Continue) bar.current = bar.count;
  }
  const int words = s.HyperwordCount < kMaxHyperwords ? s.HyperwordCount : kMaxHyperwords;
  for (int j = 1; j <= words; ++j) {
    const Hyperword& h = s.HyperwordTable[j];
    BarButton& b = bar.buttons[++bar.count];
    b.col = h.col;
    b.row = h.row;
    b.caption = h.word.substr(0, 30);
    b.action = Action::Hyperword;
  }
}

void DrawStop(LessonState& s, const ButtonBar& bar, int i, bool lit) {
  const BarButton& b = bar.buttons[i];
  if (!s.tk.IsColourAdapter()) {
    // Without colours only reverse video stands out: the lit stop in it,
    // the others plain.
    s.tk.PutText(b.col, b.row, lit ? 0 : 7, lit ? 7 : 0, b.caption);
    return;
  }
  s.tk.PutText(b.col, b.row, lit ? kLitFg : kUnlitFg, lit ? kLitBg : kUnlitBg, b.caption);
}

void MoveHighlight(LessonState& s, ButtonBar& bar) {
  DrawStop(s, bar, bar.current, false);
  int next = bar.current + bar.step;
  if (next < 1) next = bar.count;
  if (next > bar.count) next = 1;
  bar.current = static_cast<uint8_t>(next);
  DrawStop(s, bar, bar.current, true);
}

// The stops in screen order (the page's hyperwords above the bar, then the
// bar's buttons), as the host is told of them.
std::vector<int> StopsInScreenOrder(const ButtonBar& bar) {
  std::vector<int> order;
  for (int i = 1; i <= bar.count; ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const BarButton& x = bar.buttons[a];
    const BarButton& y = bar.buttons[b];
    return x.row != y.row ? x.row < y.row : x.col < y.col;
  });
  return order;
}

std::string Trimmed(const std::string& caption) {
  const size_t first = caption.find_first_not_of(' ');
  if (first == std::string::npos) return caption;
  return caption.substr(first, caption.find_last_not_of(' ') - first + 1);
}

void ChooseButton(LessonState& s, ButtonBar& bar) {
  for (int i = 1; i <= bar.count; ++i) DrawStop(s, bar, i, false);
  DrawStop(s, bar, bar.current, true);
  const std::vector<int> order = StopsInScreenOrder(bar);
  WaitInfo wait{WaitKind::PauseBar, {}, -1};
  for (int i : order) wait.choices.push_back(Trimmed(bar.buttons[i].caption));
  std::vector<ChoiceSpot> spots;  // stops 1..count
  for (int i = 1; i <= bar.count; ++i) {
    const BarButton& b = bar.buttons[i];
    spots.push_back({b.row, b.col, b.col + static_cast<int>(b.caption.size()) - 1});
  }
  for (;;) {
    // Only keys pressed while the bar is up count.
    s.tk.ClearTypeAhead();
    wait.lit = static_cast<int>(std::find(order.begin(), order.end(), bar.current) - order.begin());
    s.tk.Waiting(wait);
    const InputEvent in = s.tk.WaitInput();
    bar.lastKey = in.code;
    int hit = 0;
    const Pointed pointed = PointedAt(s.tk, in, spots, hit);
    if (pointed == Pointed::Nothing) continue;
    if (pointed == Pointed::Chosen) {
      DrawStop(s, bar, bar.current, false);
      bar.current = static_cast<uint8_t>(hit + 1);
      DrawStop(s, bar, bar.current, true);
      return;
    }
    // Esc, the right button, a typed é or ╚ and every other key do nothing.
    switch (StopStepOf(in)) {
      case StopStep::Back:
        bar.step = -1;
        MoveHighlight(s, bar);
        break;
      case StopStep::Forward:
        bar.step = 1;
        MoveHighlight(s, bar);
        break;
      case StopStep::Choose:
        return;
      case StopStep::None:
        break;
    }
  }
}

}  // namespace

void RunPause(LessonState& s) {
  const int number = LayoutNumber(s);
  if (number >= 1 && number <= 8) {
    ButtonBar bar;
    BuildBar(s, kLayouts[number], bar);
    s.BarDone = false;
    while (!s.BarDone) {
      ChooseButton(s, bar);
      const BarButton& chosen = bar.buttons[bar.current];
      switch (chosen.action) {
        case Action::Continue:
          s.BarDone = true;
          break;
        case Action::Quit:
          QuitChapter(s);
          break;
        case Action::Help:
          OpenTopicFile(s, 1);
          break;
        case Action::PageBack:
          PageBack(s);
          s.BarDone = true;
          break;
        case Action::Hyperword:
          s.SelectedWord = chosen.caption;
          OpenTopicFile(s, 2);
          break;
      }
    }
  }
  s.HyperwordCount = 0;
}

void QuitChapter(LessonState& s) {
  s.ChapterDone = true;
  s.BarDone = true;
}

}  // namespace quill
