// The area, text and box writes against the plainest model of them: every
// cell written one at a time through TextScreen::Set. Cells, cursor and the
// damaged rows must come out the same, so a row is damaged exactly when a
// write changed one of its cells, and a write that changes nothing (the
// second of two alike) damages nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>

#include "toolkit/screen_text.h"

namespace quill::test {
namespace {

// --- The model: one Set per cell, in the order of the plain loops. ----------

void ModelPaint(TextScreen& s, int x1, int y1, int x2, int y2, Cell cell) {
  for (int r = std::max(y1, 1); r <= std::min(y2, kScreenRows); ++r)
    for (int c = std::max(x1, 1); c <= std::min(x2, kScreenCols); ++c) s.Set(c, r, cell);
}

void ModelColours(TextScreen& s, int x1, int y1, int x2, int y2, uint8_t attr) {
  for (int r = std::max(y1, 1); r <= std::min(y2, kScreenRows); ++r)
    for (int c = std::max(x1, 1); c <= std::min(x2, kScreenCols); ++c)
      s.Set(c, r, Cell{s.At(c, r).ch, attr});
}

void ModelPutText(TextScreen& s, int col, int row, uint8_t attr, const std::string& text) {
  const int n = static_cast<int>(std::min<size_t>(text.size(), kScreenCols));
  for (int i = 0; i < n; ++i)
    if (int64_t{col} + i >= 1 && int64_t{col} + i <= kScreenCols)
      s.Set(col + i, row, Cell{static_cast<uint8_t>(text[i]), attr});
}

void ModelWriteAtCursor(TextScreen& s, const std::string& text, size_t limit, bool lineEnd,
                        uint8_t attr) {
  const CursorState cur = s.Cursor();
  int pos = (cur.row - 1) * kScreenCols + (cur.col - 1);
  const size_t n = std::min(text.size(), limit);
  for (size_t i = 0; i < n && pos < kScreenCells; ++i, ++pos)
    s.Set(pos % kScreenCols + 1, pos / kScreenCols + 1, Cell{static_cast<uint8_t>(text[i]), attr});
  CursorState next = cur;
  if (lineEnd) {
    const int lastRow = n == 0 ? cur.row : (pos - 1) / kScreenCols + 1;
    next.col = 1;
    next.row = std::min(lastRow + 1, kScreenRows);
  } else {
    pos = std::min(pos, kScreenCells - 1);
    next.col = pos % kScreenCols + 1;
    next.row = pos / kScreenCols + 1;
  }
  s.SetCursor(next);
}

void ModelBox(TextScreen& s, int x1, int y1, int x2, int y2, uint8_t attr, uint8_t h, uint8_t v,
              const uint8_t corner[4]) {
  if (x2 < x1 || y2 < y1) return;
  for (int c = std::max(x1 + 1, 1); c <= std::min(x2 - 1, kScreenCols); ++c) {
    s.Set(c, y1, Cell{h, attr});
    s.Set(c, y2, Cell{h, attr});
  }
  for (int r = std::max(y1 + 1, 1); r <= std::min(y2 - 1, kScreenRows); ++r) {
    s.Set(x1, r, Cell{v, attr});
    s.Set(x2, r, Cell{v, attr});
  }
  s.Set(x1, y1, Cell{corner[0], attr});
  s.Set(x2, y1, Cell{corner[1], attr});
  s.Set(x1, y2, Cell{corner[2], attr});
  s.Set(x2, y2, Cell{corner[3], attr});
}

// --- The comparison ---------------------------------------------------------

class RunWritesTest : public ::testing::Test {
 protected:
  FakeConsole con;
  Toolkit tk{con};
  std::mt19937 rng{20261220};

  void SetUp() override { tk.InitScreen(); }

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // Mostly near the screen, sometimes just off it, now and then far off.
  int Coord(int size) {
    switch (Pick(0, 19)) {
      case 0: return INT_MIN;
      case 1: return INT_MAX;
      case 2: return Pick(-1000, 1000);
      default: return Pick(-3, size + 3);
    }
  }

  // Few characters and colours, so that writes often find what they write.
  std::string Text(int maxLength) {
    std::string t(static_cast<size_t>(Pick(0, maxLength)), ' ');
    for (char& ch : t) ch = " ab"[Pick(0, 2)];
    return t;
  }
  int Fg() { return Pick(0, 1) ? 7 : 14; }
  int Bg() { return Pick(0, 1) ? 0 : 1; }

  // Runs `op` on the toolkit and `model` on a copy of the screen as it was,
  // both with the damage cleared first, and compares the two.
  template <typename Op, typename Model>
  void Check(const char* what, Op op, Model model) {
    tk.Screen().ClearDamage();
    TextScreen expected = tk.Screen();
    op();
    model(expected);
    SCOPED_TRACE(what);
    const TextScreen& got = tk.Screen();
    for (int r = 1; r <= kScreenRows; ++r)
      ASSERT_EQ(RowText(got, r), RowText(expected, r)) << "row " << r;
    ASSERT_TRUE(got.Cells() == expected.Cells()) << "colours differ";
    ASSERT_EQ(got.Damaged(), expected.Damaged());
    ASSERT_EQ(got.Cursor(), expected.Cursor());
  }
};

TEST_F(RunWritesTest, SameCellsCursorAndDamageAsOneCellAtATime) {
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int x1 = Coord(kScreenCols), y1 = Coord(kScreenRows);
    const int x2 = Coord(kScreenCols), y2 = Coord(kScreenRows);
    const int fg = Fg(), bg = Bg();
    const uint8_t attr = MakeAttr(fg, bg);
    const int kind = Pick(0, 5);
    // Each write twice: the second finds its cells written already.
    for (int again = 0; again < 2; ++again) {
      switch (kind) {
        case 0: {
          const uint8_t code = static_cast<uint8_t>(" ab"[Pick(0, 2)]);
          Check("PaintArea", [&] { tk.PaintArea(x1, y1, x2, y2, fg, bg, code); },
                [&](TextScreen& s) { ModelPaint(s, x1, y1, x2, y2, Cell{code, attr}); });
          break;
        }
        case 1:
          Check("ClearArea", [&] { tk.ClearArea(x1, y1, x2, y2, fg, bg); },
                [&](TextScreen& s) { ModelPaint(s, x1, y1, x2, y2, Cell{' ', attr}); });
          break;
        case 2:
          Check("SetAreaColours", [&] { tk.SetAreaColours(x1, y1, x2, y2, fg, bg); },
                [&](TextScreen& s) { ModelColours(s, x1, y1, x2, y2, attr); });
          break;
        case 3: {
          const std::string text = Text(100);
          const int row = Pick(-1, kScreenRows + 1);
          Check("PutText", [&] { tk.PutText(x1, row, fg, bg, text); },
                [&](TextScreen& s) { ModelPutText(s, x1, row, attr, text); });
          break;
        }
        case 4: {
          // The cursor anywhere, the last rows often, so writes run off the
          // end of the screen.
          const CursorState at{Pick(1, kScreenCols), Pick(0, 1) ? Pick(22, kScreenRows) : Pick(1, 21),
                               true};
          const std::string text = Text(Pick(0, 3) ? 90 : 300);
          const bool line = Pick(0, 1);
          tk.Screen().SetCursor(at);
          tk.SetCursorWriteColours(fg, bg);
          Check(line ? "PutLineAtCursor" : "PutTextAtCursor",
                [&] {
                  if (line)
                    tk.PutLineAtCursor(text);
                  else
                    tk.PutTextAtCursor(text);
                },
                [&](TextScreen& s) {
                  ModelWriteAtCursor(s, text, line ? kScreenCols : text.size(), line, attr);
                });
          break;
        }
        case 5: {
          // Small boxes too, where edges and corners meet.
          const int bx1 = Pick(-2, kScreenCols + 1), by1 = Pick(-2, kScreenRows + 1);
          const int bx2 = Pick(0, 3) ? bx1 + Pick(0, 3) : Pick(-2, kScreenCols + 2);
          const int by2 = Pick(0, 3) ? by1 + Pick(0, 3) : Pick(-2, kScreenRows + 2);
          const uint8_t corners[4] = {218, 191, 192, 217};
          Check("DrawBox", [&] { tk.DrawBox(bx1, by1, bx2, by2, fg, bg, 1); },
                [&](TextScreen& s) { ModelBox(s, bx1, by1, bx2, by2, attr, 196, 179, corners); });
          break;
        }
      }
      if (HasFatalFailure()) return;
    }
  }
}

// The plainest case spelled out: clearing what is blank already, or painting
// an area with what it holds, leaves every row undamaged.
TEST_F(RunWritesTest, AWriteThatChangesNothingDamagesNoRow) {
  tk.ClearArea(1, 1, kScreenCols, kScreenRows, 7, 0);
  tk.PutText(5, 10, 14, 1, "unchanged");
  tk.Screen().ClearDamage();
  tk.ClearArea(1, 1, kScreenCols, 9, 7, 0);
  tk.ClearArea(1, 11, kScreenCols, kScreenRows, 7, 0);
  tk.PutText(5, 10, 14, 1, "unchanged");
  tk.SetAreaColours(5, 10, 13, 10, 14, 1);
  EXPECT_EQ(tk.Screen().Damaged(), 0u);
  tk.PutText(5, 10, 14, 1, "unchanges");
  EXPECT_EQ(tk.Screen().Damaged(), 1u << 9) << "one changed cell damages its row alone";
}

}  // namespace
}  // namespace quill::test
