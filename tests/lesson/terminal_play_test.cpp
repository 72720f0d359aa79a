// quillplay for real in a tmux pane: a short lesson played by keys and by
// the mouse, its screens read back, and the terminal as it was afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "lesson/lesson_support.h"
#include "hosts/audio/square_wave.h"
#include "support/chapter_writer.h"
#include "support/tmux_session.h"
#include "support/tone_samples.h"
#include "support/topic_writer.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

// How far a tone heard in real time may stray from the lesson's moments. A
// tone call that a loaded machine schedules late starts late (by up to a few
// ms seen here with the load average near 20), and a sanitized build runs
// several times slower; the precise figures are the speaker benchmark's.
// The faults this catches (a wrong length, a lost or doubled tone, a drift)
// are tens of ms.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kStartSlackMs = 10.0;
constexpr double kLengthSlackMs = 6.0;
#else
constexpr double kStartSlackMs = 8.0;
constexpr double kLengthSlackMs = 3.0;
#endif

class PlayInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  // Plays `dir` in a pane through a shell that records the terminal's modes
  // before and after, the player's pid and its exit status, then stays for
  // the pane to be read. `env` (assignments) and `options` go on the
  // player's command line.
  void Play(const fs::path& dir, const std::string& env = "", const std::string& options = "") {
    work_ = MakeLessonDir({});
    const std::string w = ShellQuote(work_.string());
    const std::string script = "stty -a > " + w + "/before; sh -c 'echo $$ > \"$0\"/pid; exec \"$@\"' " + w +
                               " env " + env + " " + ShellQuote(QUILLPLAY_BIN) + " " + options + " " +
                               ShellQuote(dir.string()) + "; echo play-exit=$?; stty -a > " + w +
                               "/after; exec sleep 60";
    tmux_ = std::make_unique<TmuxSession>(80, 25);
    ASSERT_TRUE(tmux_->Start(script));
  }

  void ExpectEndedCleanly(int status) {
    ASSERT_TRUE(tmux_->WaitForText("play-exit=" + std::to_string(status), 8000)) << tmux_->Capture();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!fs::exists(work_ / "after") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFileBytes(work_ / "before"), ReadFileBytes(work_ / "after"));
    EXPECT_EQ(tmux_->Format("#{mouse_any_flag}#{mouse_sgr_flag}#{alternate_on}#{cursor_flag}"),
              "0001");
  }

  std::string Line(int row) {
    std::stringstream s(tmux_->Capture());
    std::string line;
    for (int i = 0; i < row && std::getline(s, line); ++i) {
    }
    return line;
  }

  fs::path work_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(PlayInTmux, KeysAndTheMouseThroughALesson) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#TIn a terminal", "#C5,R6", "Page ~Ione~N of two.",
                                                     "#W", "%", "#EW", "#C5,R6", "And page two.", "#W",
                                                     "#X"})}});
  Play(dir);
  ASSERT_TRUE(tmux_->WaitForText("Page one of two.")) << tmux_->Capture();
  EXPECT_NE(Line(2).find("In a terminal"), std::string::npos) << tmux_->Capture();
  EXPECT_NE(Line(25).find(" CONTINUE "), std::string::npos) << tmux_->Capture();
  EXPECT_NE(Line(25).find(" CONTINUE                   QUIT"), std::string::npos) << tmux_->Capture();

  // Right lights QUIT, Left CONTINUE again; Enter goes on. The bar empties
  // the type-ahead before each key it waits for, so the keys go one by one.
  for (const char* k : {"Right", "Left", "Enter"}) {
    tmux_->SendKeys({k});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  ASSERT_TRUE(tmux_->WaitForText("And page two.")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("Page one of two."), std::string::npos);

  // A left click (SGR report) chooses the lit CONTINUE; the lesson ends.
  tmux_->SendText("\x1b[<0;25;25M\x1b[<0;25;25m");
  ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 3000)) << tmux_->Capture();
  EXPECT_NE(tmux_->Capture().find("quillmark --help"), std::string::npos);

  // A key during the first three seconds ends the closing screen right after.
  const auto t0 = std::chrono::steady_clock::now();
  tmux_->SendKeys({"Space"});
  ExpectEndedCleanly(0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST_F(PlayInTmux, HelpListAndHyperwordTopicByKeysAndTheMouse) {
  auto dir = MakeLessonDir(
      {{"$yk.chp", TextChapter({"#C5,R6", "A |term| on the page.", "#WH", "#X"})},
       {"$yk.hlp", TopicFileForTest("HLP", {{"First topic", 1, 30, {"About the first topic"}},
                                            {"Second topic", 1, 30, {"About the second topic"}}})},
       {"$yk.hyp", TopicFileForTest("HYP", {{"term", 2, 30, {"A term is a word", "explained here."}}})}});
  Play(dir);
  ASSERT_TRUE(tmux_->WaitForText("A term on the page.")) << tmux_->Capture();
  // Waits (a bounded time) until `text` has left the pane.
  auto gone = [this](const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (tmux_->Capture().find(text) != std::string::npos && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return tmux_->Capture().find(text) == std::string::npos;
  };
  auto keys = [this](std::initializer_list<const char*> names) {
    for (const char* k : names) {
      tmux_->SendKeys({k});
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  };
  // HELP (10), CONTINUE (35), QUIT (60), then the word. Left lights HELP;
  // Enter shows the list in its box.
  keys({"Left", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Second topic")) << tmux_->Capture();
  EXPECT_NE(tmux_->Capture().find("\xE2\x94\x8C"), std::string::npos) << tmux_->Capture();  // ┌
  // A left click chooses the lit first topic; a right click closes it.
  tmux_->SendText("\x1b[<0;40;8M\x1b[<0;40;8m");
  ASSERT_TRUE(tmux_->WaitForText("About the first topic")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("Second topic"), std::string::npos) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  tmux_->SendText("\x1b[<2;40;8M\x1b[<2;40;8m");
  ASSERT_TRUE(gone("About the first")) << tmux_->Capture();
  EXPECT_NE(Line(6).find("A term on the page."), std::string::npos) << tmux_->Capture();

  // Left from HELP wraps to the word; Enter opens its topic, Enter closes it.
  keys({"Left", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("explained here.")) << tmux_->Capture();
  EXPECT_NE(tmux_->Capture().find("\xE2\x95\x94"), std::string::npos) << tmux_->Capture();  // ╔
  keys({"Enter"});
  ASSERT_TRUE(gone("explained here.")) << tmux_->Capture();

  // Right twice: HELP, then CONTINUE; Enter ends the chapter.
  keys({"Right", "Right", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 3000)) << tmux_->Capture();
  tmux_->SendKeys({"Space"});
  ExpectEndedCleanly(0);
}

TEST_F(PlayInTmux, TheToursMenuByKeysAndByTheMouse) {
  Play(fs::path(QUILL_SOURCE_DIR) / "examples" / "tour");
  ASSERT_TRUE(tmux_->WaitForText("Welcome to the Quillmark tour")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("The chapter menu")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("►Text, colour and titles")) << tmux_->Capture();
  EXPECT_NE(Line(2).find("The Quillmark tour"), std::string::npos) << tmux_->Capture();

  // Keys: Down one row, Right the next item.
  tmux_->SendKeys({"Down"});
  ASSERT_TRUE(tmux_->WaitForText("►Sounds and the host")) << tmux_->Capture();
  tmux_->SendKeys({"Right"});
  ASSERT_TRUE(tmux_->WaitForText("►Boxes and pop-ups")) << tmux_->Capture();

  // The mouse: the first report sets the position; moving down a cell goes
  // one row down, moving left one item left; a left click runs the chapter.
  tmux_->SendText("\x1b[<35;40;12M");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tmux_->SendText("\x1b[<35;40;13M");
  ASSERT_TRUE(tmux_->WaitForText("►Pictures and big letters")) << tmux_->Capture();
  tmux_->SendText("\x1b[<35;39;13M");
  ASSERT_TRUE(tmux_->WaitForText("►Erasing and screens")) << tmux_->Capture();
  tmux_->SendText("\x1b[<35;39;14M");
  ASSERT_TRUE(tmux_->WaitForText("►Questions and answers")) << tmux_->Capture();
  tmux_->SendText("\x1b[<35;40;14M");
  ASSERT_TRUE(tmux_->WaitForText("►The end of the tour")) << tmux_->Capture();
  tmux_->SendText("\x1b[<0;40;14M\x1b[<0;40;14m");
  ASSERT_TRUE(tmux_->WaitForText("That is the tour")) << tmux_->Capture();

  // The chapter ends; the menu comes back on it. Esc lights QUIT, Enter
  // ends the lesson.
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("►The end of the tour")) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForText("►QUIT")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 3000)) << tmux_->Capture();
  tmux_->SendKeys({"Space"});
  ExpectEndedCleanly(0);
}

// Keys that reach the terminal together (a fast typist, key repeat over a
// slow line, a paste) all count, in order, in every wait: each burst below
// is one write to the terminal, sent once the player waits.
TEST_F(PlayInTmux, EveryKeyOfABurstCounts) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({
      "%", "#EW", "#C5,R6", "Page one.", "#W",
      "%", "#EW", "#C5,R6", "Page two.", "#WP", "%",
      "#EW", "#C5,R6", "Which way now?", "#QM,A,1,3", "Alpha", "Beta", "Gamma",
      "@1", "#EW", "#C5,R6", "Chose Alpha.", "#W", "#X",
      "@2", "#EW", "#C5,R6", "Chose Beta.", "#W", "#X",
      "@3", "#EW", "#C5,R6", "Chose Gamma, waiting.", "#D30",
      "#C5,R8", "After the wait.", "#WPH", "#X"})}});
  Play(dir);
  // CONTINUE QUIT: Space to QUIT, Space round to CONTINUE, Enter.
  ASSERT_TRUE(tmux_->WaitForText("Page one.")) << tmux_->Capture();
  tmux_->SendText("  \r");
  ASSERT_TRUE(tmux_->WaitForText("Page two.")) << tmux_->Capture();
  // PAGEBACK CONTINUE QUIT: Left to PAGEBACK, Enter: page one again.
  ASSERT_TRUE(tmux_->WaitForText("PAGEBACK")) << tmux_->Capture();
  tmux_->SendText("\x1b[D\r");
  ASSERT_TRUE(tmux_->WaitForText("Page one.")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("PAGEBACK")) << tmux_->Capture();
  // The mouse: a report that places it, one cell right (QUIT), back left
  // (CONTINUE), a click.
  tmux_->SendText("\x1b[<35;40;10M\x1b[<35;41;10M\x1b[<35;40;10M\x1b[<0;40;10M\x1b[<0;40;10m");
  ASSERT_TRUE(tmux_->WaitForText("Which way now?")) << tmux_->Capture();
  // The highlight of the choices: Down, Down, Enter picks the third.
  ASSERT_TRUE(tmux_->WaitForText("Gamma")) << tmux_->Capture();
  tmux_->SendText("\x1b[B\x1b[B\r");
  ASSERT_TRUE(tmux_->WaitForText("Chose Gamma, waiting.")) << tmux_->Capture();
  // Space ends the wait; the bar that follows (HELP PAGEBACK CONTINUE QUIT)
  // takes the rest: Right to QUIT, Enter. The closing screen.
  tmux_->SendText(" \x1b[C\r");
  ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 5000)) << tmux_->Capture();
  tmux_->SendKeys({"Space"});
  ExpectEndedCleanly(0);
}

// The one exception: no key typed together with the one that ended the page
// answers the question whether a host command may run.
TEST_F(PlayInTmux, ABurstDoesNotAnswerTheConsentBox) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R6", "First page.", "#W", "#Utouch,ran", "#X"})}});
  Play(dir);
  ASSERT_TRUE(tmux_->WaitForText("First page.")) << tmux_->Capture();
  tmux_->SendText("\ry");
  ASSERT_TRUE(tmux_->WaitForText("Run a command?")) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(fs::exists(dir / "ran"));
  EXPECT_NE(tmux_->Capture().find("Run a command?"), std::string::npos) << tmux_->Capture();
  tmux_->SendText("y");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fs::exists(dir / "ran") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(dir / "ran"));
  tmux_->SendKeys({"C-c"});
  ExpectEndedCleanly(130);
}

// On a terminal without an alternate screen the lesson is cleared away on
// every way out, as at a normal end: nothing of it is left for the shell's
// prompt to land on.
TEST_F(PlayInTmux, WithoutAnAlternateScreenEveryWayOutClearsTheLesson) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R6", "Waiting for a key.", "#W", "#X"})}});
  struct Way {
    const char* name;
    int status;
  };
  for (const char* term : {"linux", "vt100"}) {
    for (const Way way : {Way{"end", 0}, Way{"C-c", 130}, Way{"SIGTERM", 143}}) {
      SCOPED_TRACE(std::string(term) + " " + way.name);
      Play(dir, "TERM=" + std::string(term));
      ASSERT_TRUE(tmux_->WaitForText("Waiting for a key.")) << tmux_->Capture();
      if (std::string(way.name) == "end") {
        tmux_->SendKeys({"Enter"});
        ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 5000)) << tmux_->Capture();
        tmux_->SendKeys({"Space"});
      } else if (std::string(way.name) == "C-c") {
        tmux_->SendKeys({"C-c"});
      } else {
        kill(std::stoi(ReadFileBytes(work_ / "pid")), SIGTERM);
      }
      ExpectEndedCleanly(way.status);
      // The exit line is all there is, on the row above the last.
      std::stringstream rows(tmux_->Capture());
      std::string row;
      for (int r = 1; std::getline(rows, row); ++r) {
        if (r == 24) {
          EXPECT_EQ(row, "play-exit=" + std::to_string(way.status));
        } else {
          EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << "row " << r << ": " << row;
        }
      }
    }
  }
}

// Ctrl-Z while a host command runs suspends the player and the command at
// once, under a shell with job control; fg continues both and redraws the
// page.
TEST_F(PlayInTmux, CtrlZDuringAHostCommandSuspendsBoth) {
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R6", "Ticking.", "#Ush tick.sh", "#C5,R8",
                                                     "Ticked.", "#W", "#X"})},
                            {"tick.sh", "i=0\nwhile [ $i -lt 60 ]; do echo $i >> ticks; i=$((i+1)); sleep 0.05; done\n"}});
  const fs::path ticks = dir / "ticks";
  auto count = [&] {
    std::ifstream in(ticks);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };
  auto waitFor = [](const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };

  tmux_ = std::make_unique<TmuxSession>(80, 25);
  ASSERT_TRUE(tmux_->Start("PS1='ready$ ' exec bash --norc --noprofile -i"));
  ASSERT_TRUE(tmux_->WaitForText("ready$"));
  auto run = [this](const std::string& line) {
    tmux_->SendText(line);
    tmux_->SendKeys({"Enter"});
  };
  run(ShellQuote(QUILLPLAY_BIN) + " --allow-commands " + ShellQuote(dir.string()));
  ASSERT_TRUE(tmux_->WaitForText("Ticking.")) << tmux_->Capture();
  ASSERT_TRUE(waitFor([&] { return count() >= 2; }, 5000)) << "the command does not run";

  tmux_->SendKeys({"C-z"});
  ASSERT_TRUE(tmux_->WaitForText("Stopped", 3000)) << tmux_->Capture();
  // The command stands still with the player.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int stoppedAt = count();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(count(), stoppedAt) << "the command went on while the player was suspended";
  EXPECT_LT(stoppedAt, 60);

  run("clear; fg");
  ASSERT_TRUE(tmux_->WaitForText("Ticking.")) << "the page is not redrawn: " << tmux_->Capture();
  EXPECT_TRUE(waitFor([&] { return count() > stoppedAt; }, 2000)) << "the command did not go on";
  ASSERT_TRUE(tmux_->WaitForText("Ticked.", 10000)) << tmux_->Capture();
  EXPECT_EQ(count(), 60);
  tmux_->SendKeys({"C-c"});
  // fg resumed the player alone; its status is the status of fg.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (tmux_->Capture().find("Ticked.") != std::string::npos && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run("echo fg-status-$?");
  EXPECT_TRUE(tmux_->WaitForText("fg-status-130")) << tmux_->Capture();
}

TEST_F(PlayInTmux, RuntimeErrorIsReportedOnTheGivenBackTerminal) {
  auto dir = MakeLessonDir({{"$yk.bin", CompileForTest({"#C1,R5", "cut short"})}});
  Play(dir);
  ExpectEndedCleanly(100);
  EXPECT_NE(tmux_->Capture().find("Runtime error 100"), std::string::npos) << tmux_->Capture();
}

TEST_F(PlayInTmux, CtrlCInTheMiddleOfALessonGivesTheTerminalBack) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R6", "Waiting for a key.", "#W", "#X"})}});
  Play(dir);
  ASSERT_TRUE(tmux_->WaitForText("Waiting for a key.")) << tmux_->Capture();
  tmux_->SendKeys({"C-c"});
  ExpectEndedCleanly(130);
}

// --- Sound -------------------------------------------------------------------
// SDL's disk audio driver stands in for a sound card: it writes every sample
// handed to it to a file, and with no delay of its own it takes them as fast
// as the player gives them, which is in real time.

class SoundInTmux : public PlayInTmux {
 protected:
  // Plays `dir` with the disk driver's file and a recording in a folder of
  // their own.
  void PlayWithSound(const fs::path& dir) {
    sound_ = MakeLessonDir({});
    Play(dir, "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE=" + ShellQuote((sound_ / "disk.raw").string()),
         "--audio-out " + ShellQuote((sound_ / "out.wav").string()));
  }
  fs::path sound_;
};

TEST_F(SoundInTmux, TonesSoundAtTheLessonsMomentsForTheirLengths) {
  // The clicks of typed text, the buzz of 40 x (2 ms + 20 ms), the alert's
  // two pitches back to back.
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#D1", "~KTap~k", "#ND", "#NC", "#C1,R5", "Sounds done.",
                                                     "#W", "#X"})}});
  const auto expected = RunsOfEvents(RunHeadless(dir, "").events);
  ASSERT_EQ(expected.size(), 3u + 40u + 1u);
  PlayWithSound(dir);
  ASSERT_TRUE(tmux_->WaitForText("Sounds done.", 8000)) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the sound runs a few ms behind
  tmux_->SendKeys({"C-c"});
  ExpectEndedCleanly(130);

  // What the device got, and the recording made alongside it.
  const WavData wav = ReadWav(sound_ / "out.wav");
  ASSERT_TRUE(wav.ok);
  for (const auto& samples : {ReadRawSamples(sound_ / "disk.raw"), wav.samples}) {
    const auto runs = ToneRuns(samples, kSampleRate);
    ASSERT_EQ(runs.size(), expected.size()) << Describe(runs, kSampleRate);
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE("tone " + std::to_string(i) + "\n" + Describe(runs, kSampleRate));
      // Within a few ms of the lesson's moments, counted from the first
      // tone (a call that comes late on a loaded machine starts late), and
      // within a few ms of their lengths.
      EXPECT_NEAR(runs[i].StartMs(kSampleRate) - runs[0].StartMs(kSampleRate),
                  double(expected[i].startMs - expected[0].startMs), kStartSlackMs);
      EXPECT_NEAR(runs[i].LengthMs(kSampleRate), double(expected[i].endMs - expected[i].startMs),
                  kLengthSlackMs);
    }
    // The alert: 800 Hz, then 600 Hz, each within 1 %.
    const ToneRun& alert = runs.back();
    const int64_t split = alert.start + int64_t{150} * kSampleRate / 1000;
    const std::vector<int16_t> high(samples.begin() + alert.start, samples.begin() + split - kSampleRate / 200);
    const std::vector<int16_t> low(samples.begin() + split + kSampleRate / 200, samples.begin() + alert.start + alert.length);
    EXPECT_NEAR(ToneRuns(high, kSampleRate)[0].hz, 800, 8);
    EXPECT_NEAR(ToneRuns(low, kSampleRate)[0].hz, 600, 6);
  }
}

// The terminal rings its own bell; the recording gets it as the window
// host's bell tone, 880 Hz for 120 ms (the device plays nothing for it).
TEST_F(SoundInTmux, TheTerminalsBellIsInTheRecording) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#D.5", "#NB", "#C1,R5", "Rang.", "#W", "#X"})}});
  PlayWithSound(dir);
  ASSERT_TRUE(tmux_->WaitForText("Rang.", 8000)) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux_->SendKeys({"C-c"});
  ExpectEndedCleanly(130);
  const WavData wav = ReadWav(sound_ / "out.wav");
  ASSERT_TRUE(wav.ok);
  const auto runs = ToneRuns(wav.samples, kSampleRate);
  ASSERT_EQ(runs.size(), 1u) << Describe(runs, kSampleRate);
  EXPECT_NEAR(runs[0].LengthMs(kSampleRate), 120.0, kLengthSlackMs);
  EXPECT_NEAR(runs[0].hz, 880, 9);
  EXPECT_TRUE(ToneRuns(ReadRawSamples(sound_ / "disk.raw"), kSampleRate).empty());
}

TEST_F(SoundInTmux, AfterASilenceTheDeviceOpensAgainForTheWholeTone) {
  // A waiting lesson closes the device (it would ask for samples every 2 ms);
  // the alert after the wait opens a new one (the disk driver starts its file
  // afresh) and is heard whole.
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#NC", "#D4", "#NC", "#C1,R5", "Alerted twice.", "#W", "#X"})}});
  PlayWithSound(dir);
  ASSERT_TRUE(tmux_->WaitForText("Alerted twice.", 10000)) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux_->SendKeys({"C-c"});
  ExpectEndedCleanly(130);
  const auto samples = ReadRawSamples(sound_ / "disk.raw");
  const auto runs = ToneRuns(samples, kSampleRate);
  ASSERT_EQ(runs.size(), 1u) << Describe(runs, kSampleRate);
  EXPECT_NEAR(runs[0].LengthMs(kSampleRate), 250.0, kLengthSlackMs);
  // Both alerts are in the recording, 4 s apart less the wait's last step.
  const auto recorded = ToneRuns(ReadWav(sound_ / "out.wav").samples, kSampleRate);
  ASSERT_EQ(recorded.size(), 2u) << Describe(recorded, kSampleRate);
  // Four seconds of waiting in real time: a loaded machine may wake the
  // lesson a few ms late at each end of it.
  EXPECT_NEAR(recorded[1].StartMs(kSampleRate) - recorded[0].StartMs(kSampleRate), 250.0 + 3900.0,
              2 * kStartSlackMs);
}

TEST_F(SoundInTmux, EveryWayOutWithTheSpeakerOpenGivesTheTerminalBack) {
  // A cheer sounds while the lesson is ended: by Ctrl-C, a signal, a
  // run-time error, or its own end.
  std::vector<std::string> cheers(30, "#NE");
  auto looping = TextChapter(cheers) + TextChapter({"#C1,R5", "Cheered.", "#W", "#X"});
  struct Case {
    const char* way;
    int status;
  } cases[] = {{"C-c", 130}, {"TERM", 143}, {"HUP", 129}, {"end", 0}, {"error", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    const std::string way = c.way;
    auto dir = way == "error" ? MakeLessonDir({{"$yk.bin", CompileForTest({"#NE", "#NE", "#C1,R5", "cut short"})}})
               : way == "end" ? MakeLessonDir({{"$yk.chp", TextChapter({"#NE", "#X"})}})
                              : MakeLessonDir({{"$yk.chp", looping}});
    PlayWithSound(dir);
    if (way == "end") {
      ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 5000)) << tmux_->Capture();
      tmux_->SendKeys({"Space"});
    } else if (way != "error") {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));  // well into the cheers
      if (way == "C-c") {
        tmux_->SendKeys({"C-c"});
      } else {
        const std::string pid = ReadFileBytes(work_ / "pid");
        ASSERT_FALSE(pid.empty());
        ASSERT_EQ(::kill(std::stoi(pid), way == "TERM" ? SIGTERM : SIGHUP), 0);
      }
    }
    ExpectEndedCleanly(c.status);
    // The recording is complete however the player ended.
    const WavData wav = ReadWav(sound_ / "out.wav");
    EXPECT_TRUE(wav.ok);
    EXPECT_FALSE(ToneRuns(wav.samples, kSampleRate).empty());
  }
}

TEST_F(PlayInTmux, WithoutASoundDeviceTheLessonPlaysSilentAndSaysSoOnlyWhenAsked) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#NE", "#X"})}});
  for (const char* options : {"", "--verbose"}) {
    SCOPED_TRACE(options);
    Play(dir, "SDL_AUDIODRIVER=no-such-driver", options);
    ASSERT_TRUE(tmux_->WaitForText("Made with QUILLMARK", 5000)) << tmux_->Capture();
    tmux_->SendKeys({"Space"});
    ExpectEndedCleanly(0);
    const std::string screen = tmux_->Capture();
    const size_t at = screen.find("quillplay:");
    if (*options) {
      ASSERT_NE(at, std::string::npos) << screen;
      EXPECT_NE(screen.find("quillplay: no sound: "), std::string::npos) << screen;
      EXPECT_EQ(screen.find("quillplay:", at + 1), std::string::npos) << "one line only:\n" << screen;
    } else {
      EXPECT_EQ(at, std::string::npos) << screen;
    }
  }
}

}  // namespace
}  // namespace quill::test
