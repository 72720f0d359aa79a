// Figures of the speaker through SDL's disk audio driver (which stands in for
// a sound card and writes what it is handed to a file): how long after a
// tone call its first sample is handed to the driver, and how exact the
// lengths in the file are. A plain program: it prints what it measured.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hosts/audio/speaker.h"
#include "hosts/audio/square_wave.h"
#include "support/tone_samples.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main() {
  const fs::path raw = fs::temp_directory_path() / ("quill-bench-speaker-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);

  // When each buffer was handed to the driver, and the samples before it.
  struct Handed {
    Clock::time_point at;
    int64_t firstSample;
  };
  std::vector<Handed> handed;
  handed.reserve(1 << 16);
  std::mutex mu;
  int64_t samples = 0;
  quill::SpeakerOptions options;
  options.onBuffer = [&](Clock::time_point at, int n) {
    std::lock_guard lock(mu);
    handed.push_back({at, samples});
    samples += n;
  };

  constexpr int kTones = 150;
  constexpr auto kLength = std::chrono::milliseconds(10);
  std::vector<Clock::time_point> calls;
  {
    quill::Speaker speaker(options);
    speaker.Open();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the device opens
    std::mt19937 gen(1);
    for (int i = 0; i < kTones; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(15 + gen() % 20));
      const auto t = Clock::now();
      calls.push_back(t);
      speaker.Tone(1000 + static_cast<int>(gen() % 1000), t);
      speaker.Tone(0, t + kLength);  // its end given ahead: the length is exact
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  const auto runs = quill::test::ToneRuns(quill::test::ReadRawSamples(raw), quill::kSampleRate);
  fs::remove(raw);
  if (runs.size() != calls.size()) {
    std::printf("speaker: %zu tones played, %zu heard\n", calls.size(), runs.size());
    return 1;
  }
  std::vector<double> latency, lengthError;
  for (size_t i = 0; i < runs.size(); ++i) {
    auto h = std::upper_bound(handed.begin(), handed.end(), runs[i].start,
                              [](int64_t s, const Handed& x) { return s < x.firstSample; });
    if (h == handed.begin()) continue;
    --h;
    // The buffer's samples play one after another from the moment it is handed over.
    const double offsetMs = 1000.0 * static_cast<double>(runs[i].start - h->firstSample) / quill::kSampleRate;
    latency.push_back(Ms(h->at - calls[i]) + offsetMs);
    lengthError.push_back(std::abs(runs[i].LengthMs(quill::kSampleRate) - Ms(kLength)));
  }
  std::printf("speaker through SDL's disk driver, %zu tones (the timeline's lead is %.1f ms):\n", latency.size(),
              Ms(quill::Speaker::Lead()));
  std::printf("  tone call to first sample at the driver: median %.2f ms, 95th %.2f ms, max %.2f ms\n",
              Percentile(latency, 0.5), Percentile(latency, 0.95), Percentile(latency, 1.0));
  std::printf("  length error: median %.3f ms, max %.3f ms\n", Percentile(lengthError, 0.5),
              Percentile(lengthError, 1.0));
  return 0;
}
