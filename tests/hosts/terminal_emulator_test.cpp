// What a terminal shows of the terminal host's output: the tour's pages, one
// after another, and screens of every glyph and colour go through a
// pseudo-terminal into a terminal emulator, and each cell's character,
// colours and attributes must be what the headless snapshot says, on every
// terminal type we support.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/terminal/glyphs.h"
#include "hosts/terminal/terminal_host.h"
#include "support/emulated_terminal.h"
#include "support/headless_run.h"
#include "support/pty_terminal.h"
#include "toolkit/cp437.h"

namespace quill {
namespace {

using test::EmulatedTerminal;
using test::PtyTerminal;

// DOS colour numbers to the terminal's (ANSI order).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum class Palette { Sixteen, Eight, None };

struct TermCase {
  const char* term;
  Palette palette;
  bool hidesCursor = true;
};

// How a cell of attribute `attr` must look on the terminal.
EmulatedTerminal::Look Expected(uint8_t code, uint8_t attr, Palette palette) {
  EmulatedTerminal::Look l;
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  l.ch = Cp437ToUnicode(code);
  if (l.ch == 0) l.ch = U' ';
  l.blink = attr & 0x80;
  switch (palette) {
    case Palette::Sixteen:
      l.fg = kAnsi[fg & 7] + (fg & 8);
      l.bg = kAnsi[bg];
      break;
    case Palette::Eight:
      l.fg = kAnsi[fg & 7];
      l.bg = kAnsi[bg];
      l.bold = fg & 8;
      break;
    case Palette::None:
      l.bold = fg & 8;
      l.reverse = bg == 7 || (bg != 0 && fg == 0);
      break;
  }
  return l;
}

std::string Describe(const EmulatedTerminal::Look& l) {
  std::string s;
  AppendUtf8(s, l.ch);
  return "'" + s + "' fg " + std::to_string(l.fg) + " bg " + std::to_string(l.bg) +
         (l.bold ? " bold" : "") + (l.blink ? " blink" : "") + (l.reverse ? " reverse" : "");
}

// A blank looks the same whatever its foreground, boldness or blinking.
bool LooksAlike(const EmulatedTerminal::Look& a, const EmulatedTerminal::Look& b) {
  if (a.ch != b.ch || a.bg != b.bg || a.reverse != b.reverse) return false;
  if (a.ch == U' ' && !a.reverse) return true;
  return a.fg == b.fg && a.bold == b.bold && a.blink == b.blink;
}

// Waits until everything the host wrote for the frame just presented has
// come through the pseudo-terminal: a marker written behind it (a title
// string, which changes no cell) must arrive. Waiting for quiet alone can
// cut a frame short on a loaded machine.
void WaitForFrame(PtyTerminal& pty, int fd) {
  static int n = 0;
  const std::string marker = "\x1b]2;frame " + std::to_string(++n) + "\x07";
  ASSERT_EQ(write(fd, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
  ASSERT_TRUE(pty.WaitForOutput(marker, 10000)) << "the frame did not come through";
}

struct Frame {
  std::string name;
  TextScreen screen;
};

std::vector<Frame> RichFrames() {
  std::vector<Frame> frames;
  std::string keys;
  for (int i = 0; i < 14; ++i) keys += "snap\nEnter\n";
  test::HeadlessRun run =
      test::RunHeadless(std::filesystem::path(QUILL_SOURCE_DIR) / "examples" / "tour", keys);
  int page = 0;
  for (const auto& snap : run.Snaps()) frames.push_back({"tour page " + std::to_string(++page), test::ScreenOfSnap(snap)});
  // Every code in every colour, and changing colours in every cell.
  Frame glyphs{"every glyph", {}};
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    glyphs.screen.Set(1 + i % kScreenCols, 1 + i / kScreenCols,
                      Cell{static_cast<uint8_t>(i % 256), static_cast<uint8_t>((i * 7) % 256)});
  }
  frames.push_back(std::move(glyphs));
  Frame colours{"a different colour in every cell", {}};
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      colours.screen.Set(c, r, Cell{static_cast<uint8_t>('A' + r % 26), MakeAttr(c % 16, (c / 16 + r) % 8)});
  frames.push_back(std::move(colours));
  return frames;
}

class TerminalEmulator : public ::testing::TestWithParam<TermCase> {
 protected:
  void SetUp() override { setenv("LC_ALL", "C.UTF-8", 1); }
};

void CheckFrames(const TermCase& tc, int cols, int rows) {
  setenv("TERM", tc.term, 1);
  static const std::vector<Frame> frames = RichFrames();
  ASSERT_GT(frames.size(), 8u);
  PtyTerminal pty(cols, rows);
  ASSERT_TRUE(pty.Ok());
  EmulatedTerminal emu(rows, cols);
  TerminalOptions o;
  o.inFd = o.outFd = pty.Slave();
  TerminalConsole console(o);
  const int top = (rows - kScreenRows) / 2, left = (cols - kScreenCols) / 2;
  size_t fed = 0;
  TextScreen screen;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) screen.Set(c, r, f.screen.At(c, r));
    screen.SetCursor(f.screen.Cursor());
    console.Present(screen, screen.Damaged());
    screen.ClearDamage();
    WaitForFrame(pty, pty.Slave());
    const std::string all = pty.Output();
    emu.Feed(std::string_view(all).substr(fed));
    fed = all.size();
    int wrong = 0;
    for (int r = 1; r <= kScreenRows && wrong < 5; ++r) {
      for (int c = 1; c <= kScreenCols && wrong < 5; ++c) {
        const Cell cell = screen.At(c, r);
        const auto want = Expected(cell.ch, cell.attr, tc.palette);
        const auto got = emu.At(top + r - 1, left + c - 1);
        if (!LooksAlike(want, got)) {
          ++wrong;
          ADD_FAILURE() << "cell " << c << "," << r << " (code " << int(cell.ch) << ", attr "
                        << int(cell.attr) << "): want " << Describe(want) << ", got " << Describe(got);
        }
      }
    }
    if (tc.hidesCursor) {
      EXPECT_EQ(emu.CursorVisible(), screen.Cursor().visible);
    }
    // Outside the screen the terminal stays blank in its own colours.
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (r >= top && r < top + kScreenRows && c >= left && c < left + kScreenCols) continue;
        const auto got = emu.At(r, c);
        ASSERT_TRUE(got.ch == U' ' && got.bg == -1 && !got.reverse) << r << "," << c;
      }
    }
  }
}

TEST_P(TerminalEmulator, PagesLookAsTheirSnapshots) { CheckFrames(GetParam(), 80, 25); }

TEST_P(TerminalEmulator, PagesLookAsTheirSnapshotsInALargerTerminal) {
  CheckFrames(GetParam(), 97, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TerminalEmulator,
    ::testing::Values(TermCase{"xterm", Palette::Eight}, TermCase{"xterm-256color", Palette::Sixteen},
                      TermCase{"screen", Palette::Eight}, TermCase{"tmux-256color", Palette::Sixteen},
                      TermCase{"linux", Palette::Eight}, TermCase{"vt100", Palette::None, false}),
    [](const ::testing::TestParamInfo<TermCase>& param) {
      std::string n = param.param.term;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// Without a UTF-8 locale the lines come from the terminal's line-drawing set
// and the rest from ASCII stand-ins, as a terminal shows them.
TEST(TerminalEmulatorAscii, BoxesUseTheLineDrawingSetAndTheRestAsciiStandIns) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C", 1);
  PtyTerminal pty;
  ASSERT_TRUE(pty.Ok());
  std::string out;
  {
    TerminalOptions o;
    o.inFd = o.outFd = pty.Slave();
    TerminalConsole console(o);
    TextScreen screen;
    const uint8_t codes[] = {201, 205, 187, 186, 196, 179, 197, 176, 219, 130, 'x'};
    for (int i = 0; i < static_cast<int>(sizeof codes); ++i) screen.Set(2 + i, 2, Cell{codes[i], 0x1E});
    console.Present(screen, screen.Damaged());
    WaitForFrame(pty, pty.Slave());
    out = pty.Output();
  }
  setenv("LC_ALL", "C.UTF-8", 1);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  EmulatedTerminal emu(25, 80);
  emu.Feed(out);
  const std::u32string want = U"┌─┐│─│┼##ex";
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(emu.At(1, 1 + static_cast<int>(i)).ch, want[i]);
    EXPECT_EQ(emu.At(1, 1 + static_cast<int>(i)).fg, 11);
  }
}

}  // namespace
}  // namespace quill
