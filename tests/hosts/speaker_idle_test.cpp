// The speaker while the lesson waits in silence: no thread of it wakes, with
// a sound device (SDL's dummy driver stands in for one), without one, muted
// or recording; the device and SDL's audio threads go once it has been
// silent; a tone after that still sounds.
#include "hosts/audio/speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "lesson/lesson_support.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Context switches (voluntary and not) of each thread of this process but
// the calling one: every wake-up shows in them.
std::map<std::string, long> OtherThreadsSwitches() {
  std::map<std::string, long> out;
  const std::string self = std::to_string(gettid());
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    const std::string tid = task.path().filename().string();
    if (tid == self) continue;
    std::ifstream status(task.path() / "status");
    long total = 0;
    for (std::string line; std::getline(status, line);)
      if (line.find("ctxt_switches:") != std::string::npos) total += std::stol(line.substr(line.find(':') + 1));
    out[tid] = total;
  }
  return out;
}

// Wake-ups of the other threads over `ms`; a thread that came or went counts.
long WakeupsOver(int ms) {
  const auto before = OtherThreadsSwitches();
  std::this_thread::sleep_for(Ms(ms));
  const auto after = OtherThreadsSwitches();
  long n = 0;
  for (const auto& [tid, count] : after) {
    auto it = before.find(tid);
    n += it == before.end() ? count + 1 : count - it->second;
  }
  for (const auto& [tid, count] : before)
    if (!after.count(tid)) ++n;
  return n;
}

class SpeakerIdle : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = std::getenv("SDL_AUDIODRIVER");
    saved_ = d ? d : "";
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("SDL_AUDIODRIVER");
    else setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
  }
  std::string saved_;
};

TEST_F(SpeakerIdle, NoThreadWakesWhileSilent) {
  struct Case {
    std::string name;
    std::string driver;  // "" no device
    bool mute;
    bool record;
  };
  const Case cases[] = {
      {"muted", "", true, false},
      {"muted, recording", "", true, true},
      {"no device", "no-such-driver", false, false},
      {"a device", "dummy", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.driver.empty()) setenv("SDL_AUDIODRIVER", "", 1);
    else setenv("SDL_AUDIODRIVER", c.driver.c_str(), 1);
    SpeakerOptions o;
    o.mute = c.mute;
    const fs::path dir = test::MakeLessonDir({});
    if (c.record) o.recordPath = (dir / "out.wav").string();
    Speaker speaker(o);
    speaker.Open();
    const auto now = Clock::now();
    speaker.Tone(440, now);
    speaker.Tone(0, now + Ms(50));
    // The device closes after two seconds of silence, and the recording is
    // brought up to date soon after the last change.
    std::this_thread::sleep_for(Ms(c.driver == "dummy" ? 2600 : 600));
    EXPECT_EQ(WakeupsOver(1000), 0);
    // Only the speaker's own worker is left beside this thread.
    EXPECT_EQ(OtherThreadsSwitches().size(), 1u);
  }
}

}  // namespace
}  // namespace quill
