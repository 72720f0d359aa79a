// The terminal restore matrix: quillplay in a tmux pane, ended or
// interrupted in every way a reader can end it (the lesson's end, a run-time
// error, Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, Ctrl-Z and fg, a resize mid-page,
// host commands that leave the terminal raw or in other modes). After each,
// the line discipline (stty), the cursor, mouse reporting, the alternate
// screen, the keypad and autowrap are as they were before the player started.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lesson/lesson_support.h"
#include "support/chapter_writer.h"
#include "support/run_program.h"
#include "support/tmux_session.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

// Every mode the player changes, as tmux sees the pane: mouse reporting
// (any, SGR, standard, button), alternate screen, cursor shown, keypad
// (cursor, application), autowrap. As a shell leaves it: "0000 0 1 00 1".
std::string Modes(TmuxSession& t) {
  return t.Format(
      "#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_standard_flag}#{mouse_button_flag} #{alternate_on} "
      "#{cursor_flag} #{keypad_cursor_flag}#{keypad_flag} #{wrap_flag}");
}
constexpr const char* kShellModes = "0000 0 1 00 1";

const std::string kPage = TextChapter({"#C5,R6", "Waiting for a key.", "#W", "#X"});

// The host commands need consent when the player asks for it.
std::vector<std::string> AllowCommands() {
  ProgramRun help = RunProgram({QUILLPLAY_BIN, "--help"});
  if (help.out.find("--allow-commands") != std::string::npos) return {"--allow-commands"};
  return {};
}

struct Scenario {
  std::string name;
  std::map<std::string, std::string> files;
  std::string shownFirst;  // text on the screen once the lesson is under way
  // What happens to the running player (its pid given).
  std::function<void(TmuxSession&, int pid)> act;
  int status;  // the player's exit status
  bool commands = false;
  friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
};

void PressUntilEnd(TmuxSession& t) {
  for (int i = 0; i < 6 && !t.WaitForText("play-exit=", 700); ++i) t.SendKeys({"Enter"});
}

std::vector<Scenario> Scenarios() {
  auto signal = [](int sig) { return [sig](TmuxSession&, int pid) { kill(pid, sig); }; };
  // The host commands are scripts in the lesson folder (a command line is
  // short). A command runs without a controlling terminal, so each finds
  // the player's terminal through /proc, by the pid the pane's shell wrote.
  const std::string tty = "T=$(readlink /proc/$(cat @WORK@/pid)/fd/1)\n";
  // Leaves the line discipline raw without echo, as a crashed full-screen
  // program would.
  const std::string raw = tty + "stty raw -echo < $T && touch @WORK@/ran\n";
  // Switches the alternate screen off, hides the cursor, turns mouse
  // reporting and the application keypad on and autowrap off.
  const std::string modes =
      tty + "printf '\\033[?1049l\\033[?25l\\033[?1000h\\033[?1006h\\033[?1h\\033=\\033[?7l' > $T && "
            "touch @WORK@/ran\n";
  return {
      {"NormalEnd", {{"$yk.chp", kPage}}, "Waiting for a key.", [](TmuxSession& t, int) { PressUntilEnd(t); }, 0},
      {"RuntimeError", {{"$yk.bin", CompileForTest({"#C5,R6", "Cut short."})}}, "", nullptr, 100},
      {"CtrlC", {{"$yk.chp", kPage}}, "Waiting for a key.", [](TmuxSession& t, int) { t.SendKeys({"C-c"}); }, 130},
      {"Sigterm", {{"$yk.chp", kPage}}, "Waiting for a key.", signal(SIGTERM), 143},
      {"Sighup", {{"$yk.chp", kPage}}, "Waiting for a key.", signal(SIGHUP), 129},
      {"Sigquit", {{"$yk.chp", kPage}}, "Waiting for a key.", signal(SIGQUIT), 131},
      {"ResizeMidPage", {{"$yk.chp", kPage}}, "Waiting for a key.",
       [](TmuxSession& t, int) {
         t.Resize(100, 30);
         std::this_thread::sleep_for(std::chrono::milliseconds(200));
         t.Resize(70, 20);
         EXPECT_TRUE(t.WaitForText("enlarge")) << t.Capture();
         t.Resize(80, 25);
         EXPECT_TRUE(t.WaitForText("Waiting for a key.")) << t.Capture();
         PressUntilEnd(t);
       },
       0},
      {"CommandLeavesRawMode",
       {{"$yk.chp", TextChapter({"#Ush,raw.sh", "#C5,R6", "After the command.", "#W", "#X"})}, {"raw.sh", raw}},
       "After the command.", [](TmuxSession& t, int) { PressUntilEnd(t); }, 0, true},
      {"CommandLeavesOtherModes",
       {{"$yk.chp", TextChapter({"#Ush,modes.sh", "#C5,R6", "After the command.", "#W", "#X"})}, {"modes.sh", modes}},
       "After the command.", [](TmuxSession& t, int) { PressUntilEnd(t); }, 0, true},
      {"CommandKilledMidPage",
       {{"$yk.chp", TextChapter({"#Ush,both.sh", "#C5,R6", "After the command.", "#W", "#X"})},
        {"both.sh", raw + "\n" + modes}},
       "After the command.", signal(SIGTERM), 143, true},
  };
}

class RestoreMatrix : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(RestoreMatrix, TheTerminalIsAsBefore) {
  const Scenario& sc = GetParam();
  const fs::path work = MakeLessonDir({});
  auto files = sc.files;
  const std::string w = ShellQuote(work.string());
  // Host commands mark that they ran in the work folder.
  for (auto& [name, text] : files) {
    for (size_t at; (at = text.find("@WORK@")) != std::string::npos;) text.replace(at, 6, work.string());
  }
  const fs::path lesson = MakeLessonDir(files);
  std::string play = ShellQuote(QUILLPLAY_BIN);
  if (sc.commands)
    for (const auto& a : AllowCommands()) play += " " + a;
  play += " " + ShellQuote(lesson.string());
  const std::string script = "stty -a | tail -n +2 > " + w + "/before; sh -c 'echo $$ > \"$0\"/pid; exec " +
                             play + "' " + w + "; echo play-exit=$?; stty -a | tail -n +2 > " + w +
                             "/after; exec sleep 60";
  TmuxSession t(80, 25);
  ASSERT_TRUE(t.Start(script));
  if (!sc.shownFirst.empty()) {
    ASSERT_TRUE(t.WaitForText(sc.shownFirst, 8000)) << t.Capture();
  }
  if (sc.act) sc.act(t, std::atoi(ReadFileText(work / "pid").c_str()));

  ASSERT_TRUE(t.WaitForText("play-exit=" + std::to_string(sc.status), 8000)) << t.Capture();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (ReadFileText(work / "after").empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFileText(work / "before"), ReadFileText(work / "after"));
  EXPECT_EQ(Modes(t), kShellModes);
  if (sc.commands) {
    EXPECT_TRUE(fs::exists(work / "ran")) << "the host command did not run";
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, RestoreMatrix, ::testing::ValuesIn(Scenarios()),
                         [](const auto& param) { return param.param.name; });

// Ctrl-Z under a shell with job control: while the player is stopped the
// shell has its terminal as before; fg takes it back and redraws the page,
// and the lesson's end leaves it as before again.
TEST(RestoreMatrixJobControl, CtrlZAndFg) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  const fs::path lesson = MakeLessonDir({{"$yk.chp", kPage}});
  const fs::path work = MakeLessonDir({});
  const std::string w = ShellQuote(work.string());
  TmuxSession t(80, 25);
  ASSERT_TRUE(t.Start("PS1='ready$ ' exec bash --norc --noprofile -i"));
  ASSERT_TRUE(t.WaitForText("ready$"));
  auto run = [&t](const std::string& line) {
    t.SendText(line);
    t.SendKeys({"Enter"});
  };
  run("stty -a | tail -n +2 > " + w + "/before; " + ShellQuote(QUILLPLAY_BIN) + " " + ShellQuote(lesson.string()));
  ASSERT_TRUE(t.WaitForText("Waiting for a key.", 8000)) << t.Capture();

  t.SendKeys({"C-z"});
  ASSERT_TRUE(t.WaitForText("Stopped")) << t.Capture();
  EXPECT_EQ(Modes(t), kShellModes);
  // (The text waited for is not in the typed line, which the shell echoes.)
  run("stty -a | tail -n +2 > " + w + "/during; echo saved-$((40+2))");
  ASSERT_TRUE(t.WaitForText("saved-42"));
  EXPECT_EQ(ReadFileText(work / "before"), ReadFileText(work / "during"));

  run("clear; fg; echo fg-status-$((0+$?))x");
  ASSERT_TRUE(t.WaitForText("Waiting for a key.", 8000)) << t.Capture();
  EXPECT_NE(Modes(t), kShellModes) << "the player took the terminal back";
  for (int i = 0; i < 6 && !t.WaitForText("fg-status-0x", 700); ++i) t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForText("fg-status-0x")) << t.Capture();
  run("stty -a | tail -n +2 > " + w + "/after; echo after-$((40+2))");
  ASSERT_TRUE(t.WaitForText("after-42"));
  EXPECT_EQ(ReadFileText(work / "before"), ReadFileText(work / "after"));
  EXPECT_EQ(Modes(t), kShellModes);
}

}  // namespace
}  // namespace quill::test

namespace quill::test {
namespace {

// A host command that leaves the terminal raw, on the main screen, with the
// cursor shown, mouse reporting off... : once it has ended the player has
// every mode of its own back before the lesson goes on.
TEST(RestoreMatrixCommand, TheLessonGoesOnInThePlayersOwnModes) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const fs::path work = MakeLessonDir({});
  const std::string tty = "T=$(readlink /proc/$(cat " + work.string() + "/pid)/fd/1)\n";
  const fs::path lesson = MakeLessonDir(
      {{"$yk.chp", TextChapter({"#C5,R6", "Before the command.", "#W", "#Ush,undo.sh", "#C5,R6",
                                "After the command.", "#W", "#X"})},
       {"undo.sh", tty + "stty sane -echo < $T\nprintf '\\033[?1049l\\033[?25h\\033[?1000l\\033[?1006l\\033[?7l' > $T\ntouch " +
                      work.string() + "/ran\n"}});
  std::string play = ShellQuote(QUILLPLAY_BIN);
  for (const auto& a : AllowCommands()) play += " " + a;
  TmuxSession t(80, 25);
  ASSERT_TRUE(t.Start("sh -c 'echo $$ > \"$0\"/pid; exec " + play + " " + ShellQuote(lesson.string()) + "' " +
                      ShellQuote(work.string()) + "; exec sleep 60"));
  ASSERT_TRUE(t.WaitForText("Before the command.", 8000)) << t.Capture();
  const std::string paneTty = t.Format("#{pane_tty}");
  auto lineDiscipline = [&paneTty] { return RunProgram({"stty", "-a", "-F", paneTty}).out; };
  const std::string modes = Modes(t);
  const std::string discipline = lineDiscipline();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForText("After the command.", 8000)) << t.Capture();
  EXPECT_EQ(Modes(t), modes);
  EXPECT_EQ(lineDiscipline(), discipline);
  EXPECT_TRUE(fs::exists(work / "ran")) << "the host command did not run";
  EXPECT_EQ(modes.substr(5, 5), "1 0 0") << "the player's own modes: the alternate screen, no cursor";
  t.SendKeys({"Enter"});
}

}  // namespace
}  // namespace quill::test
