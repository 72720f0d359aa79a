// A console for unit tests: a virtual clock that delays advance, a queue of
// keys the test fills, and a record of tones, bells and commands.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/console.h"

namespace quill::test {

// A key in the fake type-ahead. A bare KeyCode is taken by its range: 128 to
// 133 the mouse, above that an extended key, below 128 a typed character.
// Typed() gives a typed character of any code (é is 130, like the mouse
// moving left).
struct FakeKey : InputEvent {
  FakeKey(uint8_t c)  // NOLINT: a KeyCode stands for its usual source
      : InputEvent{c, NamedSource(c)} {}
  FakeKey(InputEvent e) : InputEvent(e) {}  // NOLINT
  operator uint8_t() const { return code; }  // NOLINT
};
inline FakeKey Typed(uint8_t c) { return InputEvent{c, InputSource::Character}; }

class FakeConsole : public Console {
 public:
  struct Tone {
    int64_t t;
    int hz;
  };

  Capabilities caps{true, 16, true, false};
  int64_t now = 0;
  std::deque<FakeKey> keys;      // the type-ahead; mouse events included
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
    for (const FakeKey& k : keys)
      if (!k.IsMouse()) return true;
    return false;
  }
  InputEvent ReadInput() override {
    if (keys.empty()) throw std::runtime_error("FakeConsole: no key left");
    InputEvent k = keys.front();
    keys.pop_front();
    return k;
  }
  int RightPresses() override { return rightPresses; }
  void ClearTypeAhead() override { keys.clear(); }
  void ResetMouse() override {
    rightPresses = 0;
    std::deque<FakeKey> rest;
    for (const FakeKey& k : keys)
      if (!k.IsMouse()) rest.push_back(k);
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
