// The speaker's sound as samples: the square wave itself, and the headless
// host's recording on the virtual clock, checked to the sample against the
// sound events of the same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosts/audio/square_wave.h"
#include "lesson/lesson_support.h"
#include "support/run_program.h"
#include "support/tmux_session.h"
#include "support/tone_samples.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

TEST(SquareWave, AudibleRange) {
  struct Case {
    int hz, heard;
  } cases[] = {{0, 0}, {-5, 0}, {19, 0}, {20, 20}, {440, 440}, {24000, 24000}, {30000, 24000}, {1 << 30, 24000}};
  for (const Case& c : cases) EXPECT_EQ(AudibleTone(c.hz), c.heard) << c.hz << " Hz";
  EXPECT_EQ(AmplitudeFor(0), 0);
  EXPECT_EQ(AmplitudeFor(100), 16384);
  EXPECT_EQ(AmplitudeFor(250), 16384);
  EXPECT_EQ(AmplitudeFor(kDefaultVolume), 8192);
}

TEST(SquareWave, ExactPitchAndSeamlessChanges) {
  SquareWave wave(1000);
  std::vector<int16_t> s(kSampleRate * 2);
  // A pitch that does not divide the sample rate keeps its frequency.
  wave.SetTone(441);
  wave.Render(s.data(), kSampleRate);
  // Back to back at a different pitch, then silence.
  wave.SetTone(600);
  wave.Render(s.data() + kSampleRate, kSampleRate / 2);
  wave.SetTone(0);
  wave.Render(s.data() + kSampleRate * 3 / 2, kSampleRate / 2);
  EXPECT_EQ(s[0], 1000) << "a tone after silence starts at the top of its wave";
  auto runs = ToneRuns(s, kSampleRate);
  ASSERT_EQ(runs.size(), 1u) << "no gap between the two tones:\n" << Describe(runs, kSampleRate);
  EXPECT_EQ(runs[0].length, kSampleRate * 3 / 2);
  std::vector<int16_t> first(s.begin(), s.begin() + kSampleRate);
  EXPECT_NEAR(ToneRuns(first, kSampleRate)[0].hz, 441, 0.5);
  for (int16_t v : s) ASSERT_TRUE(v == 0 || v == 1000 || v == -1000);
}

// A lesson with every kind of sound: the typing click, the buzz, the cheer,
// the alert (two pitches back to back), and tones out of range.
std::string SoundChapter() {
  return TextChapter({"#C1,R3", "~KTap~k", "#ND", "#NE", "#NC", "#D.5", "#ND", "#X"});
}

class HeadlessRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeLessonDir({{"$yk.chp", SoundChapter()}});
    wav_ = MakeLessonDir({}) / "out.wav";
  }
  ProgramResult Play(const std::string& extra) {
    return RunShellCommand(ShellQuote(QUILLPLAY_BIN) + " --headless --max-time 20000 " + extra + " " +
                           ShellQuote(dir_.string()));
  }
  fs::path dir_;
  fs::path wav_;
};

TEST_F(HeadlessRecording, EveryToneToTheSampleOnTheVirtualClock) {
  ProgramResult r = Play("--audio-out " + ShellQuote(wav_.string()));
  ASSERT_EQ(r.status, 124) << r.err;  // max-time on the closing screen
  std::vector<nlohmann::json> events;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  const auto expected = RunsOfEvents(events);
  // 3 clicks, 40 buzzes, 10 cheers, the alert as one run, 40 buzzes.
  ASSERT_EQ(expected.size(), 3u + 40u + 10u + 1u + 40u);

  WavData wav = ReadWav(wav_);
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.rate, kSampleRate);
  EXPECT_EQ(wav.channels, 1);
  // The file lasts as long as the run: up to max-time.
  EXPECT_EQ(static_cast<int64_t>(wav.samples.size()), int64_t{20000} * kSampleRate / 1000);
  const auto runs = ToneRuns(wav.samples, wav.rate);
  ASSERT_EQ(runs.size(), expected.size()) << Describe(runs, wav.rate);
  const int64_t perMs = kSampleRate / 1000;
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("tone " + std::to_string(i) + " from " + std::to_string(expected[i].startMs) + " ms");
    EXPECT_EQ(runs[i].start, expected[i].startMs * perMs);
    EXPECT_EQ(runs[i].length, (expected[i].endMs - expected[i].startMs) * perMs);
    if (expected[i].hz > 0 && runs[i].hz > 0) {
      EXPECT_NEAR(runs[i].hz, expected[i].hz, expected[i].hz * 0.01);
    }
  }
  // The alert: 800 Hz for 150 ms straight into 600 Hz for 100 ms.
  const EventRun& alert = expected[3 + 40 + 10];
  ASSERT_EQ(alert.endMs - alert.startMs, 250);
  auto slice = [&](int64_t fromMs, int64_t toMs) {
    return std::vector<int16_t>(wav.samples.begin() + fromMs * perMs, wav.samples.begin() + toMs * perMs);
  };
  EXPECT_NEAR(ToneRuns(slice(alert.startMs, alert.startMs + 150), kSampleRate)[0].hz, 800, 8);
  EXPECT_NEAR(ToneRuns(slice(alert.startMs + 150, alert.endMs), kSampleRate)[0].hz, 600, 6);
}

// The bell is recorded as the window host plays it: 880 Hz for 120 ms from
// its moment; the tones after it keep their own moments.
TEST_F(HeadlessRecording, TheBellIsInTheRecording) {
  dir_ = MakeLessonDir({{"$yk.chp", TextChapter({"#D1", "#NB", "#D1", "#NC", "#D.5", "#NB", "#X"})}});
  ProgramResult r = Play("--audio-out " + ShellQuote(wav_.string()));
  ASSERT_EQ(r.status, 124) << r.err;
  std::vector<int64_t> bells;
  std::vector<nlohmann::json> events;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    events.push_back(nlohmann::json::parse(line));
    if (events.back()["event"] == "bell") bells.push_back(events.back()["t"]);
  }
  ASSERT_EQ(bells.size(), 2u);
  const auto alert = RunsOfEvents(events);
  ASSERT_EQ(alert.size(), 1u);
  WavData wav = ReadWav(wav_);
  ASSERT_TRUE(wav.ok);
  const auto runs = ToneRuns(wav.samples, wav.rate);
  // The first bell, the alert (800 Hz then 600 Hz, one run), the second bell.
  ASSERT_EQ(runs.size(), 3u) << Describe(runs, wav.rate);
  const int64_t perMs = kSampleRate / 1000;
  for (int i : {0, 2}) {
    SCOPED_TRACE("bell " + std::to_string(i));
    EXPECT_EQ(runs[i].start, bells[i / 2] * perMs);
    EXPECT_EQ(runs[i].length, 120 * perMs);
    EXPECT_NEAR(runs[i].hz, 880, 9);
  }
  EXPECT_EQ(runs[1].start, alert[0].startMs * perMs);
  EXPECT_EQ(runs[1].length, (alert[0].endMs - alert[0].startMs) * perMs);
}

TEST_F(HeadlessRecording, VolumeScalesTheWave) {
  ASSERT_EQ(Play("--volume 100 --audio-out " + ShellQuote(wav_.string()) + " > /dev/null").status, 124);
  WavData loud = ReadWav(wav_);
  ASSERT_EQ(Play("--volume 10 --audio-out " + ShellQuote(wav_.string()) + " > /dev/null").status, 124);
  WavData soft = ReadWav(wav_);
  ASSERT_TRUE(loud.ok && soft.ok);
  auto peak = [](const WavData& w) {
    int p = 0;
    for (int16_t v : w.samples) p = std::max(p, int(v));
    return p;
  };
  EXPECT_EQ(peak(loud), AmplitudeFor(100));
  EXPECT_EQ(peak(soft), AmplitudeFor(10));
}

TEST_F(HeadlessRecording, RefusedOutputFiles) {
  const fs::path other = MakeLessonDir({{"OTHER.CHP", "a chapter of another lesson"}});
  const std::string keys = (other / "keys.txt").string();
  const std::string out = (other / "run.jsonl").string();
  RunShellCommand("echo '1000 snap' > " + ShellQuote(keys));
  fs::create_directory(dir_ / "sub");
  fs::create_directory_symlink(other, other.string() + "-link");
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--audio-out " + ShellQuote((dir_ / "$yk.chp").string()), "--audio-out"},
      {"--audio-out " + ShellQuote((dir_ / "new.wav").string()), "--audio-out"},
      {"--audio-out " + ShellQuote((other / "OTHER.CHP").string()), "--audio-out"},
      {"--keys " + ShellQuote(keys) + " --audio-out " + ShellQuote(keys), "would write over"},
      {"--out " + ShellQuote(out) + " --audio-out " + ShellQuote(out), "would write over"},
      {"--audio-out /nonexistent-dir/x.wav", "cannot write /nonexistent-dir/x.wav"},
      // Into a folder of the lesson, and the same new file by two paths.
      {"--audio-out " + ShellQuote((dir_ / "sub" / "new.wav").string()), "inside the lesson directory"},
      {"--out " + ShellQuote((dir_ / "sub" / "run.jsonl").string()), "inside the lesson directory"},
      {"--out " + ShellQuote((other / "new.x").string()) + " --audio-out " +
           ShellQuote((other.string() + "-link/new.x")), "would write over"},
      {"--volume 101", "--volume"},
      {"--blink sometimes", "--blink"},
  };
  for (const Case& c : cases) {
    ProgramResult r = Play(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_EQ(RunShellCommand("cat " + ShellQuote(keys)).out, "1000 snap\n");
  EXPECT_EQ(fs::file_size(dir_ / "$yk.chp"), SoundChapter().size());
  EXPECT_FALSE(fs::exists(dir_ / "new.wav"));
  EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
  EXPECT_FALSE(fs::exists(other / "new.x"));
  fs::remove(other.string() + "-link");
  EXPECT_EQ(fs::file_size(other / "OTHER.CHP"), 27u);
}

}  // namespace
}  // namespace quill::test
