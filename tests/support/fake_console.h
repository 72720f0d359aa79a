// A console for unit tests: a virtual clock that delays advance, a queue of
// keys the test fills, and a record of tones, bells and commands.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/console.h"

namespace quill::test {

class FakeConsole : public Console {
 public:
  struct Tone {
    int64_t t;
    int hz;
  };

  Capabilities caps{true, 16, true, false};
  int64_t now = 0;
  std::deque<uint8_t> keys;      // the type-ahead; mouse codes included
  int rightPresses = 0;
  std::vector<Tone> tones;
  std::vector<int64_t> bells;
  std::vector<std::string> commands;
  std::vector<int64_t> delays;   // every Delay, in order
  int presents = 0;
  TextScreen shown;              // the screen as last presented

  Capabilities Caps() const override { return caps; }
  void Present(const TextScreen& screen, uint32_t) override {
    ++presents;
    shown = screen;
  }
  bool KeyWaiting() override {
    for (uint8_t k : keys)
      if (k < 128 || k > 133) return true;
    return false;
  }
  uint8_t ReadKey() override {
    if (keys.empty()) throw std::runtime_error("FakeConsole: no key left");
    uint8_t k = keys.front();
    keys.pop_front();
    return k;
  }
  int RightPresses() override { return rightPresses; }
  void ClearTypeAhead() override { keys.clear(); }
  void ResetMouse() override {
    rightPresses = 0;
    std::deque<uint8_t> rest;
    for (uint8_t k : keys)
      if (k < 128 || k > 133) rest.push_back(k);
    keys.swap(rest);
  }
  void Delay(int ms) override {
    delays.push_back(ms);
    if (ms > 0) now += ms;
  }
  int64_t NowMs() override { return now; }
  void Tone(int hz) override { tones.push_back({now, hz}); }
  void Bell() override { bells.push_back(now); }
  void RunCommand(const std::string& commandLine, const std::string&,
                  const CommandOutput& output) override {
    commands.push_back(commandLine);
    if (!commandOutput.empty()) output(commandOutput);
  }
  std::string commandOutput;
};

}  // namespace quill::test
