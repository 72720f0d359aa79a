// The speaker's sound: a square wave at the requested frequency, rendered
// into 16-bit mono samples, and the WAV file that records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace quill {

// The sample rate of the device and of the recordings.
constexpr int kSampleRate = 48000;
// Below this a tone is silence: nobody hears it, and a speaker cone would
// only click at each edge.
constexpr int kLowestTone = 20;
constexpr int kDefaultVolume = 50;

// The frequency the speaker plays for a request of `hz`: 0 for silence (0,
// negative or below kLowestTone), and at most half the sample rate, the
// highest square wave the samples can carry.
int AudibleTone(int hz, int sampleRate = kSampleRate);
// The wave's amplitude for a volume of 0..100 (clamped): 100 is half of full
// scale, so that even the loudest setting leaves headroom; the default, 50,
// is a comfortable quarter.
int16_t AmplitudeFor(int volume);

// A square wave whose frequency changes between samples. The phase carries
// over from one tone to the next, so back-to-back tones join without a gap or
// a click; a tone after silence starts at the top of its wave, as a speaker
// does when its timer starts.
class SquareWave {
 public:
  explicit SquareWave(int16_t amplitude, int sampleRate = kSampleRate)
      : amplitude_(amplitude), rate_(sampleRate) {}
  // A tone of `hz` (clamped with AudibleTone); 0 stops.
  void SetTone(int hz);
  int Tone() const { return hz_; }
  void Render(int16_t* out, size_t n);

 private:
  int16_t amplitude_;
  int rate_;
  int hz_ = 0;
  // Position in the wave in units of 1 / rate_ of a period: exact, so the
  // frequency does not drift however long the tone.
  int64_t phase_ = 0;
};

// A 16-bit mono PCM WAV file written as it grows. The header's sizes are
// brought up to date at every Flush, so a run that ends abruptly still leaves
// a file that plays up to there.
class WavWriter {
 public:
  // Creates or empties `path`; throws std::runtime_error when it cannot.
  explicit WavWriter(const std::string& path, int sampleRate = kSampleRate);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void Append(const int16_t* samples, size_t n);
  void Flush();
  int64_t Samples() const { return samples_; }

 private:
  std::FILE* file_;
  int64_t samples_ = 0;
  bool failed_ = false;
};

// The bell as a tone: the window host plays it (a window has no terminal
// bell), and every host's bell is recorded so in a --audio-out file.
inline constexpr int kBellHz = 880;
inline constexpr int64_t kBellUs = 120'000;

// The speaker's sound on a timeline in microseconds from 0, as a WAV file:
// the tone in effect until each change, silence where there is none, so the
// file's timeline is the lesson's. Moments before what has been written
// already take effect at the current end; changes given ahead of time (the
// end of a bell) wait for their moments, in order.
class ToneRecorder {
 public:
  ToneRecorder(const std::string& path, int volume);  // throws std::runtime_error
  // The tone changes to `hz` at `atUs`.
  void Tone(int hz, int64_t atUs);
  // The bell from `atUs`: kBellHz for kBellUs, then silence.
  void Bell(int64_t atUs);
  // Writes the sound up to `atUs`.
  void Advance(int64_t atUs);
  // Silence from `atUs` (or from the last change given ahead of it); the
  // file is complete.
  void Finish(int64_t atUs);
  // Brings the file on disk up to date.
  void Flush() { wav_.Flush(); }

 private:
  struct Change {
    int64_t atUs;
    int hz;
  };
  void WriteUpTo(int64_t atUs);

  WavWriter wav_;
  SquareWave wave_;
  std::deque<Change> pending_;  // in order of their moments
  bool finished_ = false;
};

}  // namespace quill
