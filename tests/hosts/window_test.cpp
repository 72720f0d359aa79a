// The window host on a private Xvfb display: its pixels read back against
// the font's glyphs and the palette must show the cells the headless host
// shows for the same lesson and keys; blink, keys, clicks, closing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "hosts/common/text_look.h"
#include "toolkit/cell_font.h"
#include "lesson/lesson_support.h"
#include "support/run_program.h"
#include "support/tmux_session.h"
#include "support/xvfb_display.h"
#include "toolkit/cp437.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCellW = 9;
constexpr int kCellH = 16;

// A page with much to draw: the title's double lines, boxes, every colour
// on several backgrounds, brown, line drawing that reaches into the ninth
// column, code page glyphs, and the button bar.
std::string RichPage() {
  return TextChapter({
      "#TEvery colour and line",
      "#C3,R5",
      "~Zz~Bb~Gg~Cc~Rr~Mm~Yy~Ww ~Z~Iz~B~Ib~G~Ig~C~Ic~R~Ir~M~Im~Y~Iy~W~Iw~N on ~w~Zgrey~N ~r~W~Ired~N",
      "~Ybrown~N \xDA\xC4\xC4\xBF \xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \x01\x02\x03 \x82t\x82 \xE0\xE1\xE2",
      "\xC3\xC4\xC5\xC4\xB4 \xC8\xCD\xCA\xCD\xBC \xDF\xDC\xDD\xDE",
      "#W",
      "%",
      "#EW",
      "#C5,R8",
      "A ~W~I~Fblinking~F~N word and a steady one.",
      "#W",
      "#X",
  });
}

class WindowOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbDisplay::Available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    font_ = LoadCellFont(kDefaultFontPath);
    x_ = std::make_unique<XvfbDisplay>();
    ASSERT_TRUE(x_->Ok()) << "Xvfb did not start";
  }
  void TearDown() override {
    if (pid_ > 0 && !WaitForExit(pid_, 0)) {
      kill(pid_, SIGKILL);
      WaitForExit(pid_, 5000);
    }
    x_.reset();
  }

  void Start(const fs::path& dir, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {QUILLPLAY_BIN, "--window"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(dir.string());
    pid_ = Spawn(argv, {"DISPLAY=" + x_->Name(), "SDL_AUDIODRIVER=dummy"});
    win_ = x_->FindWindow("quillplay - " + dir.filename().string());
    ASSERT_NE(win_, 0u) << "no window appeared; the player "
                        << (WaitForExit(pid_, 0) ? "has ended" : "is still running");
  }

  // Where the screen lies in the window: the whole-number scale and the
  // letterbox's offsets.
  struct Fit {
    int scale, x, y;
  };
  static Fit FitOf(const XvfbDisplay::Image& img) {
    const int s = std::max(1, std::min(img.width / (80 * kCellW), img.height / (25 * kCellH)));
    return {s, (img.width - 80 * kCellW * s) / 2, (img.height - 25 * kCellH * s) / 2};
  }

  // The first difference between the window's pixels and the cells of
  // `snap`, or "". Blinking characters may be in either phase; the cursor's
  // two rows may show it or not.
  std::string Mismatch(const XvfbDisplay::Image& img, const nlohmann::json& snap, BlinkMode mode) const {
    if (img.width < 80 * kCellW || img.height < 25 * kCellH) return "the window is too small";
    const Fit fit = FitOf(img);
    const int curCol = snap["cursor"][0], curRow = snap["cursor"][1];
    const bool curVisible = snap["cursorVisible"];
    for (int row = 1; row <= 25; ++row) {
      const std::string text = RowText(snap, row);
      size_t at = 0;
      for (int col = 1; col <= 80; ++col) {
        const uint8_t ch = *UnicodeToCp437(*DecodeUtf8(text, at));
        const CellLook look = LookOf(static_cast<uint8_t>(CellAttr(snap, col, row)), mode);
        const uint32_t fg = kTextPalette[look.fg], bg = kTextPalette[look.bg];
        bool phaseOk[2] = {true, look.blinks};  // [0] ink shown, [1] ink hidden
        std::string first;
        for (int py = 0; py < kCellH; ++py) {
          for (int px = 0; px < kCellW; ++px) {
            const bool bit = px < 8 ? font_.Pixel(ch, px, py) : (ch >= 192 && ch <= 223 && font_.Pixel(ch, 7, py));
            const int x = fit.x + ((col - 1) * kCellW + px) * fit.scale + fit.scale / 2;
            const int y = fit.y + ((row - 1) * kCellH + py) * fit.scale + fit.scale / 2;
            const uint32_t got = img.At(x, y);
            const bool cursorRow = curVisible && col == curCol && row == curRow && py >= 14 && got == fg;
            for (int p = 0; p < 2; ++p) {
              const uint32_t want = (p == 0 ? bit : false) ? fg : bg;
              if (got != want && !cursorRow && phaseOk[p]) {
                phaseOk[p] = false;
                if (p == 0) {
                  char buf[160];
                  std::snprintf(buf, sizeof buf, "cell (%d, %d) code %d attr %02X pixel (%d, %d): %06X, not %06X",
                                col, row, ch, CellAttr(snap, col, row), px, py, got, want);
                  first = buf;
                }
              }
            }
          }
        }
        if (!phaseOk[0] && !phaseOk[1]) return first;
      }
    }
    return "";
  }

  // Waits up to `timeoutMs` for the window to show `snap`; the last
  // difference when it does not.
  std::string WaitForCells(const nlohmann::json& snap, BlinkMode mode = BlinkMode::On, int timeoutMs = 8000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string why;
    do {
      why = Mismatch(x_->Capture(win_), snap, mode);
      if (why.empty()) return why;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < end);
    return why;
  }

  // The pixels of cell (col, row), for watching it change.
  std::vector<uint32_t> CellPixels(const XvfbDisplay::Image& img, int col, int row) const {
    const Fit fit = FitOf(img);
    std::vector<uint32_t> px;
    for (int py = 0; py < kCellH; ++py)
      for (int pxx = 0; pxx < kCellW; ++pxx)
        px.push_back(img.At(fit.x + ((col - 1) * kCellW + pxx) * fit.scale, fit.y + ((row - 1) * kCellH + py) * fit.scale));
    return px;
  }
  // The distinct looks of a cell over `ms`.
  size_t LooksOver(int col, int row, int ms) {
    std::set<std::vector<uint32_t>> looks;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      looks.insert(CellPixels(x_->Capture(win_), col, row));
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return looks.size();
  }

  CellFont font_;
  std::unique_ptr<XvfbDisplay> x_;
  pid_t pid_ = -1;
  unsigned long win_ = 0;
};

TEST_F(WindowOnXvfb, SameCellsAsHeadlessThroughKeysClicksAndBlink) {
  auto dir = MakeLessonDir({{"$yk.chp", RichPage()}});
  // Space (a typed character), Left (a key code), a left click on the lit
  // CONTINUE, then a mouse movement to the right.
  const HeadlessRun run = RunHeadless(
      dir, "snap page\nSpace\nsnap space\nLeft\nsnap left\nclick left\nsnap second\nmouse right\nsnap moved\n");
  ASSERT_NO_FATAL_FAILURE(Start(dir));
  EXPECT_EQ(WaitForCells(run.Snaps("page").at(0)), "");
  // The pointer stays where it is, in the middle of the window. The window
  // gets the focus, as a window manager would give it.
  ASSERT_EQ(x_->XdoTool("windowfocus --sync " + std::to_string(win_)), 0);
  x_->XdoTool("key space");
  EXPECT_EQ(WaitForCells(run.Snaps("space").at(0)), "");
  x_->XdoTool("key Left");
  EXPECT_EQ(WaitForCells(run.Snaps("left").at(0)), "");
  x_->XdoTool("click 1");
  const nlohmann::json second = run.Snaps("second").at(0);
  EXPECT_EQ(WaitForCells(second), "");

  // "blinking" blinks at about 1.9 Hz; the word after it stays.
  const std::string row8 = RowText(second, 8);
  const int blinkCol = static_cast<int>(row8.find("blinking")) + 1;
  const int steadyCol = static_cast<int>(row8.find("steady")) + 1;
  EXPECT_EQ(LooksOver(blinkCol, 8, 1200), 2u);
  EXPECT_EQ(LooksOver(steadyCol, 8, 600), 1u);

  // The first report only places the mouse (a pixel: the same cell); then
  // three cells to the right make one movement, by its main direction.
  x_->XdoTool("mousemove_relative -- 1 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  x_->XdoTool("mousemove_relative -- 27 2");
  EXPECT_EQ(WaitForCells(run.Snaps("moved").at(0)), "");

  // Closing the window ends the player at once, as Ctrl-C does.
  x_->RequestClose(win_);
  EXPECT_EQ(WaitForExit(pid_, 5000), std::optional<int>(130));
}

// Keys in a burst behind the Enter that ends the page do not answer the
// consent box; a key once it has been seen does. Then a lesson that jumps
// back without waiting still closes at once with Ctrl-C.
TEST_F(WindowOnXvfb, TypeAheadDoesNotAnswerTheConsentBoxAndALoopStillCloses) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"The first page", "#W", "#Utouch,ran", "@Q0", "Looping",
                                                     "#QM,L,0"})}});
  const HeadlessRun run = RunHeadless(dir, "snap page\n");
  ASSERT_NO_FATAL_FAILURE(Start(dir));
  EXPECT_EQ(WaitForCells(run.Snaps("page").at(0)), "");
  ASSERT_EQ(x_->XdoTool("windowfocus --sync " + std::to_string(win_)), 0);
  x_->XdoTool("key --delay 1 Return y");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(fs::exists(dir / "ran"));
  x_->XdoTool("key y");
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (!fs::exists(dir / "ran") && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(dir / "ran"));
  // Now looping without a wait: Ctrl-C ends it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = Clock::now();
  x_->XdoTool("key ctrl+c");
  EXPECT_EQ(WaitForExit(pid_, 5000), std::optional<int>(130));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(WindowOnXvfb, APointerBumpedByLessThanHalfACellMovesNothing) {
  auto dir = MakeLessonDir({{"$yk.chp", RichPage()}});
  const HeadlessRun run = RunHeadless(dir, "snap page\nmouse right\nsnap moved\n");
  ASSERT_NO_FATAL_FAILURE(Start(dir));
  EXPECT_EQ(WaitForCells(run.Snaps("page").at(0)), "");
  x_->XdoTool("mousemove_relative -- 1 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Four pixels of a nine-pixel cell, to and fro: whether or not they cross
  // a cell's edge, no move counts.
  for (int i = 0; i < 4; ++i) {
    x_->XdoTool("mousemove_relative -- 4 0");
    x_->XdoTool("mousemove_relative -- -4 0");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(WaitForCells(run.Snaps("page").at(0)), "");
  x_->XdoTool("mousemove_relative -- 27 0");
  EXPECT_EQ(WaitForCells(run.Snaps("moved").at(0)), "");
  x_->RequestClose(win_);
  EXPECT_EQ(WaitForExit(pid_, 5000), std::optional<int>(130));
}

// The window opens under the pointer, which SDL reports as a motion; the
// reader's first movement after it only places the mouse, as in a terminal,
// and the next one moves the light.
TEST_F(WindowOnXvfb, TheFirstPointerMovementOnlyPlacesTheMouse) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R8", "A page.", "#W", "#X"})}});
  const HeadlessRun run = RunHeadless(dir, "snap page\nmouse right\nsnap moved\n");
  ASSERT_NO_FATAL_FAILURE(Start(dir));
  EXPECT_EQ(WaitForCells(run.Snaps("page").at(0)), "");
  ASSERT_EQ(x_->XdoTool("windowfocus --sync " + std::to_string(win_)), 0);
  // Into another cell, far from where the pointer was: CONTINUE stays lit.
  ASSERT_EQ(x_->XdoTool("mousemove --window " + std::to_string(win_) + " 100 100"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(WaitForCells(run.Snaps("page").at(0), BlinkMode::On, 500), "");
  // Three cells right: one movement right, to QUIT.
  x_->XdoTool("mousemove_relative -- 27 0");
  EXPECT_EQ(WaitForCells(run.Snaps("moved").at(0)), "");
  x_->RequestClose(win_);
  EXPECT_EQ(WaitForExit(pid_, 5000), std::optional<int>(130));
}

TEST_F(WindowOnXvfb, BlinkOptions) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R8", "A ~W~I~F~bblinking~F~N word.", "#W", "#X"})}});
  const nlohmann::json snap = RunHeadless(dir, "snap\n").Snaps().at(0);
  const int col = static_cast<int>(RowText(snap, 8).find("blinking")) + 1;
  struct Case {
    const char* option;
    BlinkMode mode;
    size_t looks;
  } cases[] = {{"off", BlinkMode::Off, 1}, {"bright", BlinkMode::Bright, 1}, {"on", BlinkMode::On, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ASSERT_NO_FATAL_FAILURE(Start(dir, {"--blink", c.option}));
    ASSERT_EQ(x_->XdoTool("windowfocus --sync " + std::to_string(win_)), 0);
    EXPECT_EQ(WaitForCells(snap, c.mode), "");
    EXPECT_EQ(LooksOver(col, 8, 1200), c.looks);
    x_->RequestClose(win_);
    EXPECT_EQ(WaitForExit(pid_, 5000), std::optional<int>(130));
    // The window is gone before the next one is looked for.
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (x_->FindWindow("quillplay - ", 0) != 0 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// A signal ends the player with 128 + its number, as in the terminal, also
// while a host command runs (which it ends first); Ctrl-C's SIGINT gives 130
// like closing the window.
TEST_F(WindowOnXvfb, SignalsEndItWithTheirOwnStatus) {
  auto page = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R8", "A page.", "#W", "#X"})}});
  auto command = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R8", "Running.", "#Usleep 30", "#W", "#X"})}});
  const nlohmann::json pageSnap = RunHeadless(page, "snap\n").Snaps().at(0);
  // The command has started when the player has a child.
  auto commandRuns = [this] {
    const auto end = Clock::now() + std::chrono::seconds(8);
    const std::string children = "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children";
    for (; Clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      std::ifstream in(children);
      std::string child;
      if (in >> child) return true;
    }
    return false;
  };
  struct Case {
    int sig, status;
    bool duringCommand;
  } cases[] = {{SIGTERM, 143, false}, {SIGHUP, 129, false}, {SIGINT, 130, false}, {SIGTERM, 143, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.duringCommand ? " during a command" : ""));
    ASSERT_NO_FATAL_FAILURE(c.duringCommand ? Start(command, {"--allow-commands"}) : Start(page));
    if (c.duringCommand) {
      ASSERT_TRUE(commandRuns());
    } else {
      EXPECT_EQ(WaitForCells(pageSnap), "");
    }
    const auto sent = Clock::now();
    kill(pid_, c.sig);
    EXPECT_EQ(WaitForExit(pid_, 5000), std::optional<int>(c.status));
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(3));
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (x_->FindWindow("quillplay - ", 0) != 0 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// --- Without a window ----------------------------------------------------------

TEST(WindowHost, NoDisplayOrNoFontIsAClearError) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"Hello", "#X"})}});
  const std::string play = ShellQuote(QUILLPLAY_BIN) + " --window ";
  struct Case {
    std::string command, message;
  } cases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY " + play + ShellQuote(dir.string()), "no display"},
      {play + "--font /nonexistent/font.hex " + ShellQuote(dir.string()), "--font: /nonexistent/font.hex"},
      {play + "--font " + ShellQuote((dir / "$yk.chp").string()) + " " + ShellQuote(dir.string()),
       "is not a glyph of a .hex font"},
  };
  for (const Case& c : cases) {
    ProgramResult r = RunShellCommand(c.command);
    EXPECT_EQ(r.status, 2) << c.command << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << "\n" << r.err;
  }
}

// A PC screen font of our own making: glyph i is 16 rows of the byte i, and
// its Unicode table gives each glyph the code page's character for i, so the
// loaded font must hold row byte `code` for every code.
std::string MakePsf2(bool withTable, int glyphs = 256) {
  std::string f;
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) f += static_cast<char>(v >> (8 * i));
  };
  le32(0x864AB572u);
  le32(0);
  le32(32);
  le32(withTable ? 1 : 0);
  le32(static_cast<uint32_t>(glyphs));
  le32(16);
  le32(16);
  le32(8);
  // Stored backwards, so that a table that is ignored shows.
  for (int i = 0; i < glyphs; ++i) f += std::string(16, static_cast<char>(withTable ? glyphs - 1 - i : i));
  if (withTable) {
    for (int i = 0; i < glyphs; ++i) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<uint8_t>(glyphs - 1 - i)));
      f += utf8 + "\xFF";
    }
  }
  return f;
}

TEST(CellFontTest, PcScreenFontsWithAndWithoutATable) {
  const fs::path dir = MakeLessonDir({});
  for (bool table : {true, false}) {
    const fs::path p = dir / (table ? "t.psf" : "plain.psf");
    std::ofstream(p, std::ios::binary) << MakePsf2(table);
    const CellFont font = LoadCellFont(p.string());
    for (int code = 0; code < 256; ++code) {
      // 0 shows as a blank: 32's glyph.
      const int want = code == 0 ? 32 : code;
      ASSERT_EQ(font.rows[code][5], want) << (table ? "table" : "plain") << " code " << code;
    }
  }
  // Too few glyphs to cover the code page; glyphs of the wrong size.
  std::ofstream(dir / "short.psf", std::ios::binary) << MakePsf2(true, 128);
  EXPECT_THROW(LoadCellFont((dir / "short.psf").string()), FontError);
  std::string wide = MakePsf2(false);
  wide[28] = 9;
  std::ofstream(dir / "wide.psf", std::ios::binary) << wide;
  try {
    LoadCellFont((dir / "wide.psf").string());
    ADD_FAILURE() << "a 9-pixel font was taken";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("9 x 16"), std::string::npos) << e.what();
  }
}

TEST(CellFontTest, HexFonts) {
  // Every code's character with its code in every row; one glyph 16 pixels
  // wide, narrowed by pairs of columns.
  std::string hex;
  for (int code = 1; code < 256; ++code) {
    char line[64];
    const unsigned c = static_cast<unsigned>(Cp437ToUnicode(static_cast<uint8_t>(code)));
    if (c == 0x263A) {
      std::snprintf(line, sizeof line, "%04X:", c);
      hex += line + std::string(16, 'F') + std::string(48, '0') + "\n";  // rows 0..3 full, the rest empty
      continue;
    }
    std::snprintf(line, sizeof line, "%04X:", c);
    hex += line;
    for (int y = 0; y < 16; ++y) {
      std::snprintf(line, sizeof line, "%02X", code);
      hex += line;
    }
    hex += "\n";
  }
  const fs::path dir = MakeLessonDir({});
  std::ofstream(dir / "f.hex") << hex;
  const CellFont font = LoadCellFont((dir / "f.hex").string());
  EXPECT_EQ(font.rows[65][0], 65);
  EXPECT_EQ(font.rows[0xC4][15], 0xC4);
  EXPECT_EQ(font.rows[1][0], 0xFF);
  EXPECT_EQ(font.rows[1][4], 0);
  EXPECT_EQ(font.rows[0], font.rows[32]);
  // A font without the code page's smiley (code 2) is refused, by name.
  std::string missing = hex;
  const size_t at = missing.find("263B:");
  missing.erase(at, missing.find('\n', at) + 1 - at);
  std::ofstream(dir / "g.hex") << missing;
  try {
    LoadCellFont((dir / "g.hex").string());
    ADD_FAILURE() << "a font without U+263B was taken";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("no glyph for U+263B (code 2)"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quill::test
