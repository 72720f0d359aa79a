#include "hosts/audio/speaker.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "hosts/audio/square_wave.h"
#include "hosts/common/quiet_stderr.h"
#include "hosts/common/sdl_library.h"

namespace quill {
namespace {

using Ns = int64_t;

// Samples the device asks for at a time: 2 ms.
constexpr int kBufferSamples = kSampleRate / 500;
// The sound runs this far behind the lesson's moments: long enough for a
// buffer and for a call that comes a little after its moment.
constexpr Ns kLeadNs = 5'000'000;
// A device further behind than this (a stall, a suspended process) skips
// ahead instead of playing old tones late.
constexpr Ns kResyncNs = 40'000'000;
// Behind by up to this is a callback's ordinary lateness; beyond it the
// timeline is pulled forward gently.
constexpr Ns kDeadBandNs = 2 * 1'000'000'000LL * kBufferSamples / kSampleRate;
// How often the recording is brought up to date, and how far behind the
// clock it stays so that calls made a little after their moments still land
// in time.
constexpr auto kRecordEvery = std::chrono::milliseconds(200);
constexpr Ns kRecordSlackNs = 60'000'000;
constexpr auto kRecordSlack = std::chrono::nanoseconds(kRecordSlackNs);
// Tones queued while no device listens (it is still opening): only the
// newest matter.
constexpr size_t kMaxQueued = 4096;
// After this long without a tone the device is closed, so that a waiting
// lesson costs no CPU (a device asks for samples every 2 ms, silent or
// not); the next tone opens it again.
constexpr auto kCloseAfter = std::chrono::seconds(2);

// True when this machine may have somewhere to play sound: a driver chosen
// in the environment (SDL_AUDIODRIVER), an ALSA playback device, or a sound
// server's socket (PulseAudio, PipeWire). Without any, SDL and its sound
// libraries are not loaded at all: they would find nothing and cost the
// player most of its memory.
bool SoundDevicePossible() {
  if (const char* d = std::getenv("SDL_AUDIODRIVER"); d && *d) return true;
  if (const char* p = std::getenv("PULSE_SERVER"); p && *p) return true;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("pcm") && name.ends_with("p")) return true;
  }
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    const std::filesystem::path dir(run);
    for (const char* socket : {"pulse/native", "pipewire-0"})
      if (std::filesystem::exists(dir / socket, ec)) return true;
  }
  return false;
}

Ns ToNs(Speaker::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

struct ToneChange {
  Ns at;
  int hz;
};

}  // namespace

struct Speaker::Impl {
  SpeakerOptions options;
  std::unique_ptr<ToneRecorder> recorder;
  Clock::time_point start = Clock::now();

  std::mutex mu;                 // guards everything below
  std::condition_variable wake;  // the worker: stop, or time to record
  std::deque<ToneChange> queue;  // for the device
  SquareWave wave;
  Ns head = 0;                   // the moment of the next sample handed over
  bool anchored = false;
  // How much later than their moments the device plays the current run of
  // tones: a tone whose call came too late for its moment starts late but
  // keeps its length, and so do the tones straight after it.
  Ns lateBy = 0;
  int lastHz = 0;  // the tone of the last change queued
  int recordHz = 0;  // the tone of the last change recorded
  bool poked = false;  // a tone was given: the worker looks again
  bool idle = false;   // the worker sleeps with no deadline
  Clock::time_point lastChange = Clock::now();
  bool usable = false;  // a device could be opened: it may be opened again
  bool reopen = false;  // a tone waits for the closed device
  bool opened = false;
  bool stopping = false;
  bool stopped = false;
  std::thread worker;

  const SdlLibrary* sdl = nullptr;
  SDL_AudioDeviceID device = 0;
  std::string status;  // the --verbose line

  explicit Impl(SpeakerOptions o)
      : options(std::move(o)), wave(AmplitudeFor(options.volume)) {}

  bool WantsDevice() const { return !options.mute && options.volume > 0; }
  int64_t RecordUs(Clock::time_point t) const {
    return std::chrono::duration_cast<std::chrono::microseconds>(t - start).count();
  }

  void Work();
  void OpenDevice();
  bool InitAudio();
  void QuitAudio();
  void CloseAudio(SDL_AudioDeviceID id);
  SDL_AudioDeviceID OpenAudio();
  void Fill(int16_t* out, int n);
  static void Callback(void* self, Uint8* stream, int len) {
    static_cast<Impl*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                   len / static_cast<int>(sizeof(int16_t)));
  }
};

void Speaker::Impl::OpenDevice() {
  if (!SoundDevicePossible()) {
    status = "no sound: no sound device or sound server found";
    return;
  }
  QuietStderr quiet;
  std::string error;
  sdl = LoadSdl(&error);
  if (!sdl) {
    status = "no sound: " + error;
    return;
  }
  if (!options.sdlSignals) sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!InitAudio()) {
    status = std::string("no sound: ") + sdl->GetError();
    return;
  }
  const SDL_AudioDeviceID id = OpenAudio();
  if (id == 0) {
    status = std::string("no sound: ") + sdl->GetError();
    QuitAudio();
    return;
  }
  const char* driver = sdl->GetCurrentAudioDriver();
  status = std::string("sound through SDL's ") + (driver ? driver : "?") + " audio driver, " +
           std::to_string(kSampleRate) + " Hz, volume " + std::to_string(options.volume);
  std::lock_guard lock(mu);
  device = id;
  usable = true;
}

SDL_AudioDeviceID Speaker::Impl::OpenAudio() {
  QuietStderr quiet;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id != 0) sdl->PauseAudioDevice(id, 0);
  return id;
}

// The worker sleeps until there is something to do: a tone for a closed
// device, a silent device to close, a recording to bring up to date while it
// sounds. A lesson that waits in silence wakes none of it.
void Speaker::Impl::Work() {
  if (WantsDevice()) OpenDevice();
  else status = "no sound: muted";
  std::unique_lock lock(mu);
  while (!stopping) {
    const auto now = Clock::now();
    auto until = Clock::time_point::max();
    if (recorder && (recordHz != 0 || now - lastChange < kRecordEvery + kRecordSlack))
      until = now + kRecordEvery;
    if (device != 0) {
      if (queue.empty() && wave.Tone() == 0) until = std::min(until, lastChange + kCloseAfter);
      else if (!queue.empty()) until = std::min(until, now + kRecordEvery);  // changes ahead
    }
    const auto ready = [this] { return stopping || (reopen && device == 0) || poked; };
    idle = until == Clock::time_point::max();
    if (idle) wake.wait(lock, ready);
    else wake.wait_until(lock, until, ready);
    idle = false;
    poked = false;
    if (stopping) break;
    if (recorder) {
      recorder->Advance(RecordUs(Clock::now()) - kRecordSlackNs / 1000);
      recorder->Flush();
    }
    if (device != 0 && queue.empty() && wave.Tone() == 0 && Clock::now() - lastChange >= kCloseAfter) {
      const SDL_AudioDeviceID id = device;
      device = 0;
      lock.unlock();
      CloseAudio(id);
      lock.lock();
      // The next device starts a timeline of its own.
      anchored = false;
      lateBy = 0;
    } else if (device == 0 && reopen) {
      reopen = false;
      lock.unlock();
      const SDL_AudioDeviceID id = InitAudio() ? OpenAudio() : 0;
      if (id == 0) QuitAudio();
      lock.lock();
      device = id;
      if (id == 0) queue.clear();  // the device is gone: silence, as without one
    }
  }
}

bool Speaker::Impl::InitAudio() {
  QuietStderr quiet;
  return sdl->InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Shuts the audio subsystem down with the device, so that none of SDL's
// audio threads (the device's, the hot-plug watcher's) stay behind.
void Speaker::Impl::QuitAudio() {
  QuietStderr quiet;
  sdl->QuitSubSystem(SDL_INIT_AUDIO);
}

void Speaker::Impl::CloseAudio(SDL_AudioDeviceID id) {
  {
    QuietStderr quiet;
    sdl->CloseAudioDevice(id);  // waits for the callback to return
  }
  QuitAudio();
}

void Speaker::Impl::Fill(int16_t* out, int n) {
  const Ns bufferNs = 1'000'000'000LL * n / kSampleRate;
  Ns ideal = ToNs(Clock::now()) - kLeadNs;
  std::unique_lock lock(mu);
  if (!anchored || head - ideal > kResyncNs || ideal - head > kResyncNs) {
    head = ideal;
    // Tones given while the device was starting or resuming play from the
    // first of them, late but whole.
    if (!anchored && !queue.empty() && queue.front().at < head && head - queue.front().at < kResyncNs)
      head = queue.front().at;
    anchored = true;
  } else if (head > ideal) {
    // The device asks ahead of time (a file writer that is faster than
    // real time): what lies ahead has not happened yet, so wait for it.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::nanoseconds(head - ideal));
    lock.lock();
  } else if (ideal - head > kDeadBandNs) {
    // Behind: catch up by at most 2 % of a buffer at a time, which no ear
    // hears in a tone's length.
    head += std::min((ideal - head - kDeadBandNs) / 8, bufferNs / 50);
  }
  int i = 0;
  while (i < n) {
    const Ns at = head + 1'000'000'000LL * i / kSampleRate;
    if (!queue.empty() && queue.front().at <= at) {
      wave.SetTone(queue.front().hz);
      queue.pop_front();
      continue;
    }
    int end = n;
    if (!queue.empty()) {
      // The first sample at or after the change.
      const Ns ahead = queue.front().at - head;
      const int64_t k = (ahead * kSampleRate + 999'999'999) / 1'000'000'000LL;
      end = static_cast<int>(std::clamp<int64_t>(k, i + 1, n));
    }
    wave.Render(out + i, static_cast<size_t>(end - i));
    i = end;
  }
  head += bufferNs;
  if (options.onBuffer) options.onBuffer(Clock::now(), n);
}

Speaker::Speaker(SpeakerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  if (!impl_->options.recordPath.empty())
    impl_->recorder = std::make_unique<ToneRecorder>(impl_->options.recordPath, impl_->options.volume);
}

Speaker::~Speaker() { Stop(); }

void Speaker::Open() {
  Impl& m = *impl_;
  std::lock_guard lock(m.mu);
  if (m.opened || m.stopped) return;
  m.opened = true;
  // The worker and SDL's audio thread take no signals: they stay with the
  // host's own handling on the main thread.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  m.worker = std::thread([&m] { m.Work(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void Speaker::Tone(int hz, Clock::time_point at) {
  Impl& m = *impl_;
  std::unique_lock lock(m.mu);
  if (m.stopped) return;
  m.lastChange = Clock::now();
  if (m.recorder) {
    m.recorder->Tone(hz, m.RecordUs(at));
    m.recordHz = hz;
  }
  // A worker with a deadline looks again by itself; only one asleep for
  // good is woken (to record while the tone sounds).
  if (m.idle) {
    m.poked = true;
    m.wake.notify_all();
  }
  if (!m.WantsDevice()) return;
  if (m.queue.size() >= kMaxQueued) m.queue.pop_front();
  Ns t = ToNs(at);
  if (m.anchored) {
    // A tone after silence starts as near its moment as it can; within a
    // run, every change keeps its distance from the one before.
    if (m.lastHz == 0 && hz != 0) m.lateBy = std::max<Ns>(0, m.head - t);
    t += m.lateBy;
    if (t < m.head) {
      m.lateBy += m.head - t;
      t = m.head;
    }
  }
  m.lastHz = hz;
  // In order of their moments: a change may be given ahead of time (the end
  // of a bell).
  const ToneChange change{t, hz};
  auto it = std::upper_bound(m.queue.begin(), m.queue.end(), change,
                             [](const ToneChange& a, const ToneChange& b) { return a.at < b.at; });
  m.queue.insert(it, change);
  if (m.usable && m.device == 0 && !m.reopen) {
    m.reopen = true;
    m.wake.notify_all();
  }
}

void Speaker::Bell(Clock::time_point at, bool play) {
  const auto end = at + std::chrono::microseconds(kBellUs);
  if (play) {
    Tone(kBellHz, at);
    Tone(0, end);
    return;
  }
  Impl& m = *impl_;
  std::lock_guard lock(m.mu);
  if (m.stopped || !m.recorder) return;
  m.recorder->Bell(m.RecordUs(at));
}

void Speaker::Stop() {
  Impl& m = *impl_;
  {
    std::lock_guard lock(m.mu);
    if (m.stopped) return;
    m.stopped = true;
    m.stopping = true;
  }
  m.wake.notify_all();
  if (m.worker.joinable()) m.worker.join();
  if (m.device != 0) {
    m.CloseAudio(m.device);
    m.device = 0;
  }
  if (m.recorder) m.recorder->Finish(m.RecordUs(Clock::now()));
  m.recorder.reset();
  if (m.options.verbose && m.opened) {
    if (m.status.empty()) m.status = "no sound: the lesson ended before the device opened";
    std::fprintf(stderr, "quillplay: %s\n", m.status.c_str());
  }
}

bool Speaker::Audible() const { return impl_->WantsDevice(); }

Speaker::Clock::duration Speaker::Lead() { return std::chrono::nanoseconds(kLeadNs); }

}  // namespace quill
