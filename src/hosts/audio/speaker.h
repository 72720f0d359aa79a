// The speaker of the terminal and window hosts: tones through SDL's audio
// device, and optionally a WAV recording of them in real time.
//
// Each tone change carries the moment the lesson gave it (the deadline its
// delays keep), and the sound follows those moments on a timeline a fixed few
// milliseconds behind the clock. So a tone lasts exactly as long as the
// lesson's delay, however late the call came, and the lesson never waits for
// the sound. The device is opened on a thread of its own after the first
// frame; without a device the speaker is silent and the lesson runs as ever.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace quill {

struct SpeakerOptions {
  int volume = 50;         // 0..100
  bool mute = false;       // no device (a recording is still made)
  bool verbose = false;    // one line on stderr, when the speaker stops, on what it used
  std::string recordPath;  // "" no recording
  // Leave the process's signals to SDL (the window host); otherwise SDL
  // installs no handlers of its own.
  bool sdlSignals = false;
  // For measurements: called on the audio thread with each buffer of `n`
  // samples as it is handed to the device.
  std::function<void(std::chrono::steady_clock::time_point, int n)> onBuffer;
};

class Speaker {
 public:
  using Clock = std::chrono::steady_clock;

  // Creates the recording (throws std::runtime_error when it cannot be
  // written). Nothing is loaded or opened yet.
  explicit Speaker(SpeakerOptions options);
  ~Speaker();  // Stop
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Opens the device in the background (once; later calls do nothing).
  void Open();
  // The tone becomes `hz` (0 silence) at `at`.
  void Tone(int hz, Clock::time_point at);
  // The bell at `at`: recorded as kBellHz for kBellUs, and played so when
  // `play` (a host without a bell of its own).
  void Bell(Clock::time_point at, bool play);
  // Silence; closes the device and completes the recording. Idempotent.
  void Stop();

  // True unless muted: tones are meant to be heard.
  bool Audible() const;
  // How long after a tone's moment its first sample is handed to the device.
  static Clock::duration Lead();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quill
