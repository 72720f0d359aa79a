// The terminal host for real, in a tmux pane: terminal_probe draws its test
// screen, echoes the KeyCodes it gets and ends; afterwards the terminal must
// be exactly as before (modes, mouse tracking, alternate screen, cursor).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/tmux_session.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using test::TmuxSession;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) v.push_back(line);
  return v;
}

// Runs the probe in a pane through a small shell that records the terminal's
// modes before and after (all of stty -a but the size line, which a resize
// changes), the probe's pid and its exit status, and then stays
// so that the pane's state can be read.
class ProbeInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    dir_ = fs::temp_directory_path() /
           ("quill-tmux-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    tmux_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void StartProbe(int cols = 80, int rows = 25) {
    tmux_ = std::make_unique<TmuxSession>(cols, rows);
    const std::string d = ShellQuote(dir_.string());
    std::string script =
        "stty -a | tail -n +2 > " + d + "/before; "
        "sh -c 'echo $$ > \"$0\"/pid; exec \"$1\"' " + d + " " + ShellQuote(TERMINAL_PROBE_BIN) + "; "
        "echo probe-exit=$?; stty -a | tail -n +2 > " + d + "/after; exec sleep 60";
    ASSERT_TRUE(tmux_->Start(script));
    ASSERT_TRUE(tmux_->WaitForText("Quillmark terminal probe")) << tmux_->Capture();
  }

  // The probe has ended with `status` and left the terminal as it found it.
  void ExpectEndedCleanly(int status) {
    const std::string exitText = "probe-exit=" + std::to_string(status);
    ASSERT_TRUE(tmux_->WaitForText(exitText)) << tmux_->Capture();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!fs::exists(dir_ / "after") && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(test::ReadFileText(dir_ / "before"), test::ReadFileText(dir_ / "after"));
    EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_standard_flag}"
                            "#{mouse_button_flag}"),
              "0000");
    EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1");
    EXPECT_EQ(tmux_->Format("#{keypad_cursor_flag}#{keypad_flag}"), "00");
  }

  int ProbePid() { return std::atoi(test::ReadFileText(dir_ / "pid").c_str()); }

  fs::path dir_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(ProbeInTmux, ShowsTheScreenEchoesKeysAndEndsCleanly) {
  ASSERT_NO_FATAL_FAILURE(StartProbe());
  std::string screen = tmux_->Capture();
  for (const char* glyphs : {"☺ ☻ ♥ ♦ ♣ ♠", "► ◄ ↕ ‼ ¶ §", "░ ▒ ▓ │ ┤", "≡ ± ≥ ≤ ⌠ ⌡", "╔════", "┌────"}) {
    EXPECT_NE(screen.find(glyphs), std::string::npos) << glyphs << "\n" << screen;
  }
  EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_sgr_flag}#{alternate_on}"), "111");

  struct Case {
    std::vector<std::string> keys;
    bool literal;
    std::string shown;
  } cases[] = {
      {{"Up"}, false, "Last key: 200"},
      {{"F1"}, false, "Last key: 187"},
      {{"F10"}, false, "Last key: 196"},
      {{"PageDown"}, false, "Last key: 209"},
      {{"Enter"}, false, "Last key: 13"},
      {{"BSpace"}, false, "Last key: 8"},
      {{"é"}, true, "Last key: 130"},
      {{"Escape"}, false, "Last key: 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys[0]);
    auto t0 = std::chrono::steady_clock::now();
    if (c.literal) {
      tmux_->SendText(c.keys[0]);
    } else {
      tmux_->SendKeys(c.keys);
    }
    EXPECT_TRUE(tmux_->WaitForText(c.shown, 2000)) << tmux_->Capture();
    // Esc in particular must not wait for a long escape delay.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
  }

  // A host command's output reaches the screen only through the player.
  tmux_->SendText("!");
  EXPECT_TRUE(tmux_->WaitForText("Command: probe-output probe-error")) << tmux_->Capture();
  auto lines = Lines(tmux_->Capture());
  ASSERT_GE(lines.size(), 24u);
  EXPECT_EQ(lines[23].rfind(" Command: probe-output probe-error", 0), 0u) << lines[23];

  tmux_->SendText("Q");
  ExpectEndedCleanly(0);
}

TEST_F(ProbeInTmux, CtrlCEndsWithStatus130) {
  ASSERT_NO_FATAL_FAILURE(StartProbe());
  tmux_->SendKeys({"C-c"});
  ExpectEndedCleanly(130);
}

TEST_F(ProbeInTmux, SigtermEndsWithStatus143) {
  ASSERT_NO_FATAL_FAILURE(StartProbe());
  ASSERT_GT(ProbePid(), 0);
  kill(ProbePid(), SIGTERM);
  ExpectEndedCleanly(143);
}

TEST_F(ProbeInTmux, CentredInALargerTerminalAndRedrawnOnResize) {
  ASSERT_NO_FATAL_FAILURE(StartProbe(100, 31));
  auto lines = Lines(tmux_->Capture());
  // 80 x 25 centred in 100 x 31: three rows and ten columns from the corner;
  // the title starts in column 28 of the screen.
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[3], std::string(10 + 27, ' ') + "Quillmark terminal probe") << tmux_->Capture();

  tmux_->Resize(70, 20);
  EXPECT_TRUE(tmux_->WaitForText("Please enlarge the terminal")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("Quillmark terminal probe"), std::string::npos);

  tmux_->Resize(80, 25);
  ASSERT_TRUE(tmux_->WaitForText("Quillmark terminal probe")) << tmux_->Capture();
  lines = Lines(tmux_->Capture());
  EXPECT_EQ(lines[0], std::string(27, ' ') + "Quillmark terminal probe");
  tmux_->SendKeys({"Down"});
  EXPECT_TRUE(tmux_->WaitForText("Last key: 208"));
  tmux_->SendText("Q");
  ExpectEndedCleanly(0);
}

// Ctrl-Z under a shell with job control: the terminal is given back while
// the probe is stopped, and taken back and redrawn after fg.
TEST_F(ProbeInTmux, CtrlZSuspendsAndFgRedraws) {
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  tmux_ = std::make_unique<TmuxSession>(80, 25);
  ASSERT_TRUE(tmux_->Start("PS1='ready$ ' exec bash --norc --noprofile -i"));
  ASSERT_TRUE(tmux_->WaitForText("ready$"));
  const std::string d = ShellQuote(dir_.string());
  auto run = [this](const std::string& line) {
    tmux_->SendText(line);
    tmux_->SendKeys({"Enter"});
  };
  run("stty -a > " + d + "/before; " + ShellQuote(TERMINAL_PROBE_BIN) + "; echo probe-exit=$?");
  ASSERT_TRUE(tmux_->WaitForText("Quillmark terminal probe")) << tmux_->Capture();

  tmux_->SendKeys({"C-z"});
  ASSERT_TRUE(tmux_->WaitForText("Stopped")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_sgr_flag}#{alternate_on}#{cursor_flag}"),
            "0001");
  // (The text waited for is not in the typed line, which the shell echoes.)
  run("stty -a > " + d + "/during; echo saved-$((40+2))");
  ASSERT_TRUE(tmux_->WaitForText("saved-42"));
  EXPECT_EQ(test::ReadFileText(dir_ / "before"), test::ReadFileText(dir_ / "during"));

  run("clear; fg");
  ASSERT_TRUE(tmux_->WaitForText("Quillmark terminal probe")) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForText("☺ ☻ ♥ ♦ ♣ ♠")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_sgr_flag}#{alternate_on}"), "111");
  tmux_->SendKeys({"Up"});
  EXPECT_TRUE(tmux_->WaitForText("Last key: 200")) << tmux_->Capture();
  tmux_->SendText("Q");
  // fg resumed the probe alone; its status is the status of fg.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (tmux_->Capture().find("Quillmark terminal probe") != std::string::npos &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run("echo fg-status-$?");
  ASSERT_TRUE(tmux_->WaitForText("fg-status-0")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_sgr_flag}#{alternate_on}#{cursor_flag}"),
            "0001");
}

}  // namespace
}  // namespace quill
