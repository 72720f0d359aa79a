/*
 * Turns tone changes into 16-bit samples and streams them to a WAV file. ToneRecorder holds
 * changes ordered by moment; for each one it renders the old tone up to that moment with
 * SquareWave, appends the samples through WavWriter, then switches tone. The count of samples
 * written is the recorder's only clock, so its position in time and the file's length agree.
 * Nothing here locks, so calls on one object must not overlap.
 */
#include "hosts/audio/square_wave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quill {

// At 48000 samples a second, 19 Hz gives 0 and 30000 Hz gives 24000. Render relies on the upper
// limit: a step of at most half the rate needs just one wrap per sample.
int AudibleTone(int hz, int sampleRate) {
  if (hz < kLowestTone) return 0;
  return std::min(hz, sampleRate / 2);
}

// Volume 50 gives 16384 * 50 / 100 = 8192. Volume 0 gives amplitude 0, so a tone then renders as
// zeros.
int16_t AmplitudeFor(int volume) {
  volume = std::clamp(volume, 0, 100);
  return static_cast<int16_t>(16384 * volume / 100);
}

void SquareWave::SetTone(int hz) {
  hz = AudibleTone(hz, rate_);
  // Compared after clamping, so a request for 10 Hz counts as silence and the next audible tone
  // restarts the wave.
  if (hz_ == 0 && hz > 0) phase_ = 0;
  hz_ = hz;
}

void SquareWave::Render(int16_t* out, size_t n) {
  if (hz_ == 0) {
    std::fill(out, out + n, int16_t{0});
    return;
  }
  const int64_t half = rate_ / 2;
  for (size_t i = 0; i < n; ++i) {
    // The upper half of each period first: phase 0..rate/2 high.
    out[i] = phase_ < half ? amplitude_ : static_cast<int16_t>(-amplitude_);
    // At 12000 Hz and rate 48000 the phase runs 0, 12000, 24000, 36000 and wraps to 0: two samples
    // high, two low.
    phase_ += hz_;
    if (phase_ >= rate_) phase_ -= rate_;
  }
}

// --- WAV ---------------------------------------------------------------------

namespace {

// Low byte first, as WAV requires, whatever the byte order of the machine.
void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

constexpr size_t kHeaderSize = 44;
// The data may not outgrow the 32-bit sizes of the header.
constexpr int64_t kMaxSamples = (0xFFFFFFFFll - kHeaderSize) / 2;

}  // namespace

WavWriter::WavWriter(const std::string& path, int sampleRate) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  unsigned char h[kHeaderSize];
  std::memcpy(h, "RIFF\0\0\0\0WAVEfmt ", 16);
  Put32(h + 16, 16);                                       // fmt chunk size
  Put16(h + 20, 1);                                        // PCM
  Put16(h + 22, 1);                                        // mono
  Put32(h + 24, static_cast<uint32_t>(sampleRate));        // sample rate
  Put32(h + 28, static_cast<uint32_t>(sampleRate) * 2);    // bytes a second
  Put16(h + 32, 2);                                        // bytes a frame
  Put16(h + 34, 16);                                       // bits a sample
  std::memcpy(h + 36, "data\0\0\0\0", 8);
  // The RIFF size leaves out the file's first 8 bytes: 44 - 8 = 36 while there are no samples.
  Put32(h + 4, 36);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  Flush();
}

WavWriter::~WavWriter() {
  Flush();
  std::fclose(file_);
}

void WavWriter::Append(const int16_t* samples, size_t n) {
  if (failed_) return;
  // At the size limit n becomes 0 and samples_ stays put, which WriteUpTo takes as its signal to
  // stop.
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), kMaxSamples - samples_));
  unsigned char buf[4096];
  size_t done = 0;
  while (done < n) {
    size_t k = std::min(n - done, sizeof buf / 2);
    for (size_t i = 0; i < k; ++i) Put16(buf + 2 * i, static_cast<uint16_t>(samples[done + i]));
    if (std::fwrite(buf, 2, k, file_) != k) {
      failed_ = true;  // a full disk ends the recording, never the lesson
      return;
    }
    done += k;
  }
  samples_ += static_cast<int64_t>(n);
}

void WavWriter::Flush() {
  if (failed_) return;
  const uint32_t data = static_cast<uint32_t>(samples_ * 2);
  unsigned char size[4];
  // The write position is put back after the two sizes are patched, or the next Append would
  // overwrite the start of the data. For 48000 samples the sizes are 96036 at offset 4 and 96000
  // at offset 40.
  long end = std::ftell(file_);
  Put32(size, data + 36);
  std::fseek(file_, 4, SEEK_SET);
  std::fwrite(size, 1, 4, file_);
  Put32(size, data);
  std::fseek(file_, 40, SEEK_SET);
  std::fwrite(size, 1, 4, file_);
  std::fseek(file_, end, SEEK_SET);
  std::fflush(file_);
}

// --- Recording ---------------------------------------------------------------

ToneRecorder::ToneRecorder(const std::string& path, int volume)
    : wav_(path), wave_(AmplitudeFor(volume)) {}

void ToneRecorder::WriteUpTo(int64_t atUs) {
  // Converted from the absolute moment, not from a duration, so rounding does not add up over many
  // changes: 120000 us is sample 5760. A target already passed writes nothing.
  const int64_t target = std::max<int64_t>(atUs, 0) * kSampleRate / 1000000;
  int16_t buf[2048];
  while (wav_.Samples() < target) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(target - wav_.Samples(), 2048));
    wave_.Render(buf, n);
    const int64_t before = wav_.Samples();
    wav_.Append(buf, n);
    if (wav_.Samples() == before) break;  // the file is full or failed
  }
}

void ToneRecorder::Advance(int64_t atUs) {
  if (finished_) return;
  while (!pending_.empty() && pending_.front().atUs <= atUs) {
    WriteUpTo(pending_.front().atUs);
    wave_.SetTone(pending_.front().hz);
    pending_.pop_front();
  }
  WriteUpTo(atUs);
}

void ToneRecorder::Tone(int hz, int64_t atUs) {
  if (finished_) return;
  const Change change{atUs, hz};
  // upper_bound places a change after those with the same moment, so the last one given wins.
  pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), change,
                                   [](const Change& x, const Change& y) { return x.atUs < y.atUs; }),
                  change);
  Advance(atUs);
}

void ToneRecorder::Bell(int64_t atUs) {
  Tone(kBellHz, atUs);
  Tone(0, atUs + kBellUs);
}

void ToneRecorder::Finish(int64_t atUs) {
  if (finished_) return;
  Advance(pending_.empty() ? atUs : std::max(atUs, pending_.back().atUs));
  Tone(0, atUs);
  wav_.Flush();
  // Set last, because Tone and Advance do nothing once it is true.
  finished_ = true;
}

}  // namespace quill
