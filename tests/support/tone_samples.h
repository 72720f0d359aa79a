// Reading the speaker's sound back for tests: WAV files and the raw samples
// of SDL's disk audio driver, cut into tones (runs of non-silent samples)
// with their start, length and frequency.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quill::test {

struct WavData {
  bool ok = false;
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;
};
// A 16-bit PCM WAV file; ok is false when it is not one (or its header's
// sizes disagree with the file).
WavData ReadWav(const std::filesystem::path& path);
// Native 16-bit samples, as the disk driver writes them.
std::vector<int16_t> ReadRawSamples(const std::filesystem::path& path);

struct ToneRun {
  int64_t start = 0;   // first sample
  int64_t length = 0;  // samples
  double hz = 0;       // from the sign changes (0 for under a full period)
  double StartMs(int rate) const { return 1000.0 * static_cast<double>(start) / rate; }
  double LengthMs(int rate) const { return 1000.0 * static_cast<double>(length) / rate; }
};
// The tones in order: maximal runs of samples that are not 0.
std::vector<ToneRun> ToneRuns(const std::vector<int16_t>& samples, int rate);
std::string Describe(const std::vector<ToneRun>& runs, int rate);

// A run of sound as the headless host's sound events give it, in ms.
struct EventRun {
  int64_t startMs = 0;
  int64_t endMs = 0;
  int hz = 0;  // 0 when the run holds several pitches back to back
};
// From the events of a headless run (others are skipped): a run from each
// start after silence to the next stop.
std::vector<EventRun> RunsOfEvents(const std::vector<nlohmann::json>& events);

}  // namespace quill::test
