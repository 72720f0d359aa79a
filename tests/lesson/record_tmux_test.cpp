// A session in a real terminal (a tmux pane), recorded with --record and
// replayed headless: the replay reaches every wait the session did with the
// same screen, a session cut by Ctrl-C replays to where it was cut, and a
// seed shuffles a quiz alike in every run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "lesson/lesson_support.h"
#include "support/run_program.h"
#include "support/tmux_session.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

class RecordInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    work_ = MakeLessonDir({});
  }

  // Plays `dir` in a pane with `options`, then says its exit status.
  void Play(const fs::path& dir, const std::string& options) {
    tmux_ = std::make_unique<TmuxSession>(80, 25);
    ASSERT_TRUE(tmux_->Start(ShellQuote(QUILLPLAY_BIN) + " --mute " + options + " " + ShellQuote(dir.string()) +
                             "; echo play-exit=$?; exec sleep 60"));
  }
  fs::path File(const std::string& name) const { return work_ / name; }
  std::string Q(const std::string& name) const { return ShellQuote(File(name).string()); }

  // Sends a key once `text` is on the screen, and gives the session a moment
  // to read it.
  void When(const std::string& text, const std::vector<std::string>& keys) {
    ASSERT_TRUE(tmux_->WaitForText(text, 8000)) << tmux_->Capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux_->SendKeys(keys);
  }
  void ClickWhen(const std::string& text, const std::string& report) {
    ASSERT_TRUE(tmux_->WaitForText(text, 8000)) << tmux_->Capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux_->SendText(report);
  }

  // The screen once it has settled, then Ctrl-C and the player's end.
  std::string ScreenThenInterrupt() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string screen = tmux_->Capture();
    tmux_->SendKeys({"C-c"});
    EXPECT_TRUE(tmux_->WaitForText("play-exit=130", 8000)) << tmux_->Capture();
    return screen;
  }

  // Replays the recording headless with a transcript of its own.
  ProgramResult Replay(const fs::path& dir, const std::string& name) {
    return RunShellCommand(ShellQuote(QUILLPLAY_BIN) + " --headless --keys " + Q("rec.keys") + " --out " +
                           Q(name + ".jsonl") + " --transcript " + Q(name + ".txt") + " " +
                           ShellQuote(dir.string()));
  }

  fs::path work_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(RecordInTmux, KeysAndTheMouseReplayToTheSameScreens) {
  Play(TourFolder(), "--record " + Q("rec.keys") + " --transcript " + Q("session.txt"));
  When("CONTINUE goes on to the next page", {"Right"});   // QUIT lit
  When("QUIT", {"Left"});                                  // CONTINUE again
  When("QUIT", {"Enter"});
  When("Choose QUIT to end the tour", {"Enter"});
  When("Choose a chapter", {"Down"});
  When("\xE2\x96\xBA" "Sounds and the host", {"Right"});   // ►Boxes and pop-ups
  // The mouse: the first report sets the position, a cell down moves a row.
  ClickWhen("\xE2\x96\xBA" "Boxes and pop-ups", "\x1b[<35;40;12M");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  tmux_->SendText("\x1b[<35;40;13M");
  ClickWhen("\xE2\x96\xBA" "Pictures and big letters", "\x1b[<0;40;13M\x1b[<0;40;13m");
  ASSERT_TRUE(tmux_->WaitForText("CONTINUE", 8000)) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux_->SendKeys({"C-c"});
  ASSERT_TRUE(tmux_->WaitForText("play-exit=130", 8000)) << tmux_->Capture();

  // The recording was kept as it went; its replay stops where it was cut,
  // and its transcript is the session's, wait by wait.
  const std::string keys = ReadFileText(File("rec.keys"));
  EXPECT_NE(keys.find("\nseed "), std::string::npos) << keys;
  EXPECT_NE(keys.find("\nmouse down\n"), std::string::npos) << keys;
  EXPECT_NE(keys.find("\nclick left 40 13\n"), std::string::npos) << keys;
  const ProgramResult r = Replay(TourFolder(), "replay");
  EXPECT_EQ(r.status, 124) << r.err;
  const std::string session = ReadFileText(File("session.txt"));
  EXPECT_NE(session.find("Pictures and big letters (highlighted)"), std::string::npos) << session;
  EXPECT_EQ(ReadFileText(File("replay.txt")), session);
}

TEST_F(RecordInTmux, ASeedShufflesTheQuizAlikeAndTheReplayShufflesAsTheSessionDid) {
  const fs::path dir = TourCopyWith(ReadFileBytes(TourFolder() / "QUIZ.chp"));
  // The quiz screen of a run in the terminal, the quiz reached after a
  // moment of its own.
  auto quiz = [&](const std::string& options, int waitMs) {
    Play(dir, options);
    EXPECT_TRUE(tmux_->WaitForText("CONTINUE", 8000)) << tmux_->Capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    tmux_->SendKeys({"Enter"});
    EXPECT_TRUE(tmux_->WaitForText("Press ENTER or MOUSE button to select.", 8000)) << tmux_->Capture();
    return ScreenThenInterrupt();
  };
  const std::string first = quiz("--seed 99", 100);
  EXPECT_EQ(quiz("--seed 99", 700), first);
  // Recorded without a seed: the recording holds the one it used.
  quiz("--record " + Q("rec.keys") + " --transcript " + Q("session.txt"), 400);
  const ProgramResult r = Replay(dir, "replay");
  EXPECT_EQ(r.status, 124) << r.err;
  const std::string session = ReadFileText(File("session.txt"));
  EXPECT_NE(session.find("> Choose one: A. (lit)"), std::string::npos) << session;
  EXPECT_EQ(ReadFileText(File("replay.txt")), session);
}

TEST_F(RecordInTmux, ATranscriptToStandardErrorLeavesTheScreenAsItWas) {
  auto page = [&](const std::string& options) {
    Play(TourFolder(), options);
    EXPECT_TRUE(tmux_->WaitForText("CONTINUE goes on to the next page", 8000)) << tmux_->Capture();
    return ScreenThenInterrupt();
  };
  const std::string plain = page("");
  EXPECT_EQ(page("--transcript - 2>" + Q("err.txt")), plain);
  EXPECT_NE(ReadFileText(File("err.txt")).find("> Buttons: CONTINUE (lit), QUIT"), std::string::npos);
  // Standard error on the lesson's own terminal would write over the page.
  Play(TourFolder(), "--transcript -");
  EXPECT_TRUE(tmux_->WaitForText("play-exit=2", 8000)) << tmux_->Capture();
}

TEST_F(RecordInTmux, PointAndClickChoosesWhatIsClickedAndReplays) {
  Play(TourFolder(), "--mouse point --record " + Q("rec.keys") + " --transcript " + Q("session.txt"));
  // QUIT on the first page's bar (columns 45 to 54 of row 25), after a
  // motion that moves nothing.
  ClickWhen("CONTINUE goes on to the next page", "\x1b[<35;30;10M");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  tmux_->SendText("\x1b[<0;48;25M\x1b[<0;48;25m");
  // The menu: a click on "Erasing and screens" runs it at once.
  ASSERT_TRUE(tmux_->WaitForText("Choose a chapter", 8000)) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::stringstream screen(tmux_->Capture());
  int row = 0, col = 0;
  for (std::string line; std::getline(screen, line) && col == 0;) {
    ++row;
    const size_t at = line.find("Erasing and screens");
    if (at == std::string::npos) continue;
    col = 1;
    for (size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  }
  ASSERT_GT(col, 0);
  tmux_->SendText("\x1b[<0;" + std::to_string(col + 3) + ";" + std::to_string(row) + "M\x1b[<0;" +
                  std::to_string(col + 3) + ";" + std::to_string(row) + "m");
  // Cut once the chapter's first page waits at its bar (a cut in the middle
  // of a delay replays on to the next wait).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto atBar = [&] {
    const std::string t = ReadFileText(File("session.txt"));
    const size_t page = t.find("Erasing and sliding");
    return page != std::string::npos && t.find("> Buttons:", page) != std::string::npos;
  };
  while (!atBar() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(atBar()) << tmux_->Capture();
  ScreenThenInterrupt();
  EXPECT_NE(ReadFileText(File("rec.keys")).find("\nclick left 48 25\n"), std::string::npos)
      << ReadFileText(File("rec.keys"));
  const ProgramResult r = RunShellCommand(ShellQuote(QUILLPLAY_BIN) + " --headless --mouse point --keys " +
                                          Q("rec.keys") + " --out " + Q("replay.jsonl") + " --transcript " +
                                          Q("replay.txt") + " " + ShellQuote(TourFolder().string()));
  EXPECT_EQ(r.status, 124) << r.err;
  EXPECT_EQ(ReadFileText(File("replay.txt")), ReadFileText(File("session.txt")));
}

TEST_F(RecordInTmux, MouseOffSendsNoMouseModes) {
  Play(TourFolder(), "--mouse off");
  ASSERT_TRUE(tmux_->WaitForText("CONTINUE goes on to the next page", 8000)) << tmux_->Capture();
  EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
  tmux_->SendKeys({"C-c"});
  ASSERT_TRUE(tmux_->WaitForText("play-exit=130", 8000)) << tmux_->Capture();
  // Without it the terminal reports the mouse.
  Play(TourFolder(), "");
  ASSERT_TRUE(tmux_->WaitForText("CONTINUE goes on to the next page", 8000)) << tmux_->Capture();
  EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_sgr_flag}"), "11");
  tmux_->SendKeys({"C-c"});
  ASSERT_TRUE(tmux_->WaitForText("play-exit=130", 8000)) << tmux_->Capture();
}

}  // namespace
}  // namespace quill::test
