// Display commands with arbitrary byte arguments, on and off the screen and
// inverted: nothing outside the area a command owns changes, the cursor
// stays on the screen, and every command ends. A fixed seed keeps the cases
// reproducible; each failure prints the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/lesson_harness.h"

namespace quill {
namespace {

using test::LessonHarness;

struct Area {
  int x1, y1, x2, y2;
};

// The page the commands start from: every cell different.
const std::vector<std::string> kPage = [] {
  std::vector<std::string> lines = {"#EF,2,6", "#C1,R1"};
  for (int r = 1; r <= 25; ++r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text.push_back(static_cast<char>('!' + (c * 7 + r * 3) % 90));
    // Keep the markup characters out of the page text.
    std::replace(text.begin(), text.end(), '~', '.');
    std::replace(text.begin(), text.end(), '|', ':');
    lines.push_back(text);
  }
  lines.push_back("#C7,R9");
  return lines;
}();

void ExpectOnlyInside(const TextScreen& after, const TextScreen& before, Area a,
                      const std::string& line) {
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) {
      if (c >= a.x1 && c <= a.x2 && r >= a.y1 && r <= a.y2) continue;
      ASSERT_EQ(after.At(c, r), before.At(c, r)) << line << " changed " << c << "," << r;
    }
}

struct Template {
  const char* command;
  // The area the command may change, from its four numbers.
  Area (*owns)(int a, int b, int c, int d);
};

Area Rect(int x1, int y1, int x2, int y2) { return {x1, y1, x2, y2}; }
// A shift touches one column or row beyond its rectangle.
Area Widened(int x1, int y1, int x2, int y2) { return {x1, y1, x2 + 1, y2 + 1}; }
Area Nothing(int, int, int, int) { return {1, 1, 0, 0}; }

// The screen the page leaves before any command under test runs.
TextScreen PageScreen() {
  LessonHarness ref;
  std::vector<std::string> lines = kPage;
  lines.push_back("#X");
  ref.RunText(lines);
  return ref.Screen();
}

TEST(RandomArguments, CommandsStayInsideTheirAreaAndEnd) {
  const std::vector<Template> templates = {
      {"#ES,%d,%d,%d,%d", Rect},          {"#ES,%d,%d,%d,%d,4,3", Rect},
      {"#SS,L,%d,%d,%d,%d,2", Widened},   {"#SS,R,%d,%d,%d,%d,2", Widened},
      {"#SS,U,%d,%d,%d,%d,2", Widened},   {"#SS,D,%d,%d,%d,%d,2", Widened},
      {"#SK,P,N,1,%d,%d,%d,%d,1,1", Nothing},  // slot 1 is empty: nothing
      {"#SK,P,D,1,%d,%d,%d,%d", Nothing},
      {"#HF,%d,%d,%d,%d,35", Rect},       {"#HS,%d,%d,%d,%d,1,2", Rect},
      {"#BN,%d,%d,%d,%d,2,0,0,0", Rect},  {"#BN,%d,%d,%d,%d,7,1,0,0", Rect},
      {"#BO,%d,%d,%d,%d,7,1,0,0", Nothing},  // closed again after its wait
  };
  std::mt19937 rng(20261220);
  // Small numbers, the screen's edges and bytes far off it.
  const std::vector<int> interesting = {0, 1, 2, 24, 25, 26, 79, 80, 81, 200, 255};
  auto pick = [&]() -> int {
    if (rng() % 3 == 0) return interesting[rng() % interesting.size()];
    return static_cast<int>(rng() % 256);
  };
  const TextScreen before = PageScreen();
  for (const Template& t : templates) {
    for (int i = 0; i < 40; ++i) {
      const int a = pick(), b = pick(), c = pick(), d = pick();
      char line[80];
      std::snprintf(line, sizeof line, t.command, a, b, c, d);
      LessonHarness h;
      std::vector<std::string> lines = kPage;
      lines.push_back(line);
      lines.push_back("#X");
      h.RunText(lines);
      ASSERT_FALSE(h.ranOutOfKeys) << line;
      ExpectOnlyInside(h.Screen(), before, t.owns(a, b, c, d), line);
      const CursorState& cur = h.Screen().Cursor();
      EXPECT_TRUE(TextScreen::InBounds(cur.col, cur.row))
          << line << " left the cursor at " << cur.col << "," << cur.row;
      EXPECT_EQ(h.tk.OpenWindowCount(), 0) << line;
      // The longest of these waits is the pop-up's minute.
      EXPECT_LE(h.console.now, 60000 + 2 * 256 * 5 + 2 * 500) << line;
    }
  }
}

TEST(RandomArguments, CopiesAndMovesLeaveTheRestAlone) {
  std::mt19937 rng(1220);
  const TextScreen before = PageScreen();
  for (int i = 0; i < 200; ++i) {
    const int x1 = rng() % 90, y1 = rng() % 30, x2 = rng() % 90, y2 = rng() % 30;
    const int x = rng() % 90, y = rng() % 30;
    const bool move = i % 2 == 1;
    char line[80];
    std::snprintf(line, sizeof line, "#SM,%c,%d,%d,%d,%d,%d,%d", move ? 'D' : 'C', x1, y1, x2,
                  y2, x, y);
    LessonHarness h;
    std::vector<std::string> lines = kPage;
    lines.push_back(line);
    lines.push_back("#X");
    h.RunText(lines);
    // Only the target (and for a move the source) may change; a copy never
    // touches its source outside the target.
    const TextScreen& after = h.Screen();
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) {
        const bool inTarget = c >= x && c <= x + (x2 - x1) && r >= y && r <= y + (y2 - y1);
        const bool inSource = c >= x1 && c <= x2 && r >= y1 && r <= y2;
        if (inTarget || (move && inSource)) continue;
        ASSERT_EQ(after.At(c, r), before.At(c, r)) << line << " changed " << c << "," << r;
      }
  }
}

}  // namespace
}  // namespace quill
