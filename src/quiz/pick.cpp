// The highlight that the quiz, the test and the branching question move
// over their labels, the choice layout they share, and the shuffles.
#include <algorithm>

#include "quiz/quiz.h"
#include "toolkit/widgets.h"

namespace quill {

int PickMarker(LessonState& s, const MarkerList& markers, int fg, int bg, int start) {
  Toolkit& tk = s.tk;
  const int count = static_cast<int>(markers.size());
  if (count == 0) return 0;
  int current = std::clamp(start, 1, count);
  auto show = [&](int i, int f, int b) {
    const Marker& m = markers[i - 1];
    tk.PutText(m.col, m.row, f, b, m.label);
  };
  for (int i = 1; i <= count; ++i) show(i, fg, bg);
  show(current, kPickFg, kPickBg);
  // The markers in screen order, row by row, for the host.
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const Marker& x = markers[static_cast<size_t>(a)];
    const Marker& y = markers[static_cast<size_t>(b)];
    return x.row != y.row ? x.row < y.row : x.col < y.col;
  });
  WaitInfo wait{WaitKind::Marker, {}, -1};
  std::vector<ChoiceSpot> spots;  // markers 1..count
  for (const Marker& m : markers) spots.push_back({m.row, m.col, m.col + static_cast<int>(m.label.size()) - 1});
  for (int i : order) wait.choices.push_back(markers[static_cast<size_t>(i)].label);
  for (;;) {
    tk.ClearTypeAhead();
    wait.lit = static_cast<int>(std::find(order.begin(), order.end(), current - 1) - order.begin());
    tk.Waiting(wait);
    // The mouse codes count only from the mouse and the arrows only as
    // extended keys, so a typed é (130) or ╚ (200) moves nothing.
    const InputEvent in = tk.WaitInput();
    int hit = 0;
    const Pointed pointed = PointedAt(tk, in, spots, hit);
    if (pointed == Pointed::Nothing) continue;
    if (pointed == Pointed::Chosen) {
      show(current, fg, bg);
      current = hit + 1;
      show(current, kPickFg, kPickBg);
      return current;
    }
    const StopStep step = StopStepOf(in);
    if (step == StopStep::Choose) return current;
    if (step == StopStep::None) continue;
    show(current, fg, bg);
    if (step == StopStep::Back) {
      current = current == 1 ? count : current - 1;
    } else {
      current = current == count ? 1 : current + 1;
    }
    show(current, kPickFg, kPickBg);
  }
}

ChoiceRows ChoiceLayout(int count) {
  if (count >= 6) return {16, 1};
  if (count >= 4) return {17, 1};
  return {16, 2};
}

uint64_t ShuffleGenerator::Next() {
  // SplitMix64: every seed, 0 included, gives a full-period sequence.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int ShuffleGenerator::Below(int n) {
  // n + 1 outcomes; the bias of the modulo is below 2^-58 for these sizes.
  return static_cast<int>(Next() % static_cast<uint64_t>(n + 1));
}

std::vector<int> ShuffleOrder(LessonState& s, int n) {
  ShuffleGenerator gen(RandomSeed(s));
  std::vector<int> order;
  std::vector<bool> taken(static_cast<size_t>(n) + 1, false);
  while (static_cast<int>(order.size()) < n) {
    const int k = gen.Below(n);
    if (k == 0 || taken[static_cast<size_t>(k)]) continue;
    taken[static_cast<size_t>(k)] = true;
    order.push_back(k);
  }
  return order;
}

}  // namespace quill
