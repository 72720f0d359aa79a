/*
 * Turns recorded samples and logged sound events into lists of runs with their times and pitch.
 * ReadWav and ReadRawSamples load 16-bit samples, ToneRuns splits them at silence and measures
 * each stretch, and Describe prints the result; RunsOfEvents builds a similar list from the events
 * alone.
 */
#include "support/tone_samples.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quill::test {

namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le(const std::string& d, size_t at, int bytes) {
  uint32_t v = 0;
  // Starts at the highest byte: the bytes 44 AC give AC, then AC44, which is 44100. The caller
  // must keep at + bytes within d.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(d[at + i]);
  return v;
}

}  // namespace

WavData ReadWav(const std::filesystem::path& path) {
  WavData w;
  const std::string d = Slurp(path);
  if (d.size() < 44 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 8, "WAVEfmt ") != 0 ||
      d.compare(36, 4, "data") != 0 || Le(d, 20, 2) != 1)
    return w;
  w.channels = static_cast<int>(Le(d, 22, 2));
  w.rate = static_cast<int>(Le(d, 24, 4));
  w.bits = static_cast<int>(Le(d, 34, 2));
  const uint32_t dataSize = Le(d, 40, 4);
  // For 1000 data bytes the file must be 1044 bytes long and the size at offset 4 must be 1036. A
  // mismatch returns before ok is set, though channels, rate and bits are already filled in.
  if (Le(d, 4, 4) != dataSize + 36 || dataSize != d.size() - 44 || w.bits != 16) return w;
  w.samples.resize(dataSize / 2);
  for (size_t i = 0; i < w.samples.size(); ++i)
    w.samples[i] = static_cast<int16_t>(Le(d, 44 + 2 * i, 2));
  w.ok = true;
  return w;
}

std::vector<int16_t> ReadRawSamples(const std::filesystem::path& path) {
  const std::string d = Slurp(path);
  std::vector<int16_t> s(d.size() / 2);
  // Takes the samples in the machine's byte order; an odd last byte is dropped, so 7 bytes give 3
  // samples.
  std::memcpy(s.data(), d.data(), s.size() * 2);
  return s;
}

std::vector<ToneRun> ToneRuns(const std::vector<int16_t>& samples, int rate) {
  std::vector<ToneRun> runs;
  size_t i = 0;
  while (i < samples.size()) {
    if (samples[i] == 0) {
      ++i;
      continue;
    }
    ToneRun run;
    run.start = static_cast<int64_t>(i);
    // The first and last of n sign changes are n - 1 half periods apart. At rate 44100 with
    // changes at samples 50, 100 and 150, that is (3 - 1) / 2.0 * 44100 / 100 = 441 Hz.
    int changes = 0;
    size_t firstChange = 0, lastChange = 0;
    size_t j = i + 1;
    for (; j < samples.size() && samples[j] != 0; ++j) {
      if ((samples[j] > 0) != (samples[j - 1] > 0)) {
        if (changes == 0) firstChange = j;
        lastChange = j;
        ++changes;
      }
    }
    run.length = static_cast<int64_t>(j - i);
    // Half periods between the first and the last sign change.
    if (changes >= 3)
      run.hz = (changes - 1) / 2.0 * rate / static_cast<double>(lastChange - firstChange);
    runs.push_back(run);
    i = j;
  }
  return runs;
}

std::string Describe(const std::vector<ToneRun>& runs, int rate) {
  std::ostringstream s;
  for (const ToneRun& r : runs) {
    char line[96];
    std::snprintf(line, sizeof line, "  at %9.3f ms for %8.3f ms, %7.2f Hz\n", r.StartMs(rate),
                  r.LengthMs(rate), r.hz);
    s << line;
  }
  return s.str();
}

std::vector<EventRun> RunsOfEvents(const std::vector<nlohmann::json>& events) {
  std::vector<EventRun> runs;
  bool sounding = false;
  for (const auto& ev : events) {
    if (ev.value("event", "") != "sound") continue;
    const int64_t t = ev["t"];
    const int hz = ev["hz"];
    // A further tone while one is sounding extends the same run and sets its hz to 0 for mixed:
    // 440 at t 0, 880 at 100 and 0 at 200 give {0, 200, 0}. A run with no stop event keeps endMs
    // equal to its start.
    if (hz > 0 && !sounding) runs.push_back({t, t, hz});
    else if (hz > 0) runs.back().hz = 0;
    else if (sounding) runs.back().endMs = t;
    sounding = hz > 0;
  }
  return runs;
}

}  // namespace quill::test
