// Runs one chapter through the real dispatcher on a fake console whose keys
// are pressed while the player waits for them (so that emptying the
// type-ahead does not lose them) or at given moments of the virtual clock.
// Every screen the player showed while waiting for a key is kept.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "state/chapter.h"
#include "lesson/lesson.h"
#include "state/state.h"
#include "present/text.h"
#include "support/chapter_writer.h"
#include "support/fake_console.h"
#include "toolkit/cp437.h"
#include "toolkit/toolkit.h"

namespace quill::test {

// Thrown when the player waits for a key the test did not give.
struct OutOfKeys {};

class ScriptedConsole : public FakeConsole {
 public:
  static constexpr int64_t kWhenAsked = -1;
  struct Press {
    int64_t at;  // virtual time, or kWhenAsked: pressed once the player waits
    FakeKey code;
  };
  std::deque<Press> presses;
  std::vector<TextScreen> atWait;  // the screen shown at each key wait
  int64_t lastKeyAt = -1;
  // Called after every delay (the screen as shown is in `shown`).
  std::function<void(ScriptedConsole&, int ms)> onDelay;

  void Delay(int ms) override {
    FakeConsole::Delay(ms);
    Deliver();
    if (onDelay) onDelay(*this, ms);
  }
  InputEvent ReadInput() override {
    atWait.push_back(shown);
    if (keys.empty()) {
      if (presses.empty()) throw OutOfKeys{};
      Press p = presses.front();
      presses.pop_front();
      if (p.at > now) now = p.at;
      keys.push_back(p.code);
    }
    lastKeyAt = now;
    return FakeConsole::ReadInput();
  }

 private:
  // Timed presses that are due reach the type-ahead.
  void Deliver() {
    while (!presses.empty() && presses.front().at != kWhenAsked && presses.front().at <= now) {
      keys.push_back(presses.front().code);
      presses.pop_front();
    }
  }
};

// Text of a 1-based row of a screen, as UTF-8.
inline std::string Row(const TextScreen& screen, int row) {
  std::string bytes;
  for (int c = 1; c <= kScreenCols; ++c) bytes.push_back(static_cast<char>(screen.At(c, row).ch));
  return Cp437ToUtf8(bytes);
}

// The raw characters of columns [col, col + len) of a row.
inline std::string Chars(const TextScreen& screen, int col, int row, int len) {
  std::string out;
  for (int c = col; c < col + len && c <= kScreenCols; ++c)
    out.push_back(static_cast<char>(screen.At(c, row).ch));
  return out;
}

inline std::string ScreenDump(const TextScreen& screen) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) out += Row(screen, r) + "\n";
  return out;
}

class LessonHarness {
 public:
  ScriptedConsole console;
  Toolkit tk{console};
  TempLesson lesson;
  LessonState s{tk, lesson.Dir()};
  bool ranOutOfKeys = false;

  LessonHarness() {
    InitPlayer(s);
    s.NormalColours = {14, 1};
    s.HighlightColours = {15, 1};
  }

  // Keys pressed one by one as the player asks for them.
  void Keys(std::initializer_list<FakeKey> codes) {
    for (const FakeKey& c : codes) console.presses.push_back({ScriptedConsole::kWhenAsked, c});
  }
  void KeyAt(int64_t at, FakeKey code) { console.presses.push_back({at, code}); }
  // Each character of `text` typed on the keyboard (bytes in code page 437).
  void Type(std::string_view text) {
    for (char c : text)
      console.presses.push_back({ScriptedConsole::kWhenAsked, Typed(static_cast<uint8_t>(c))});
  }

  // Writes the chapter in text form and runs it.
  void RunText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    lesson.Write("$yk.chp", text);
    Run();
  }
  // Writes the chapter in compiled form and runs it.
  void RunCompiled(const std::vector<std::string>& lines) {
    lesson.Write("$yk.bin", CompileForTest(lines));
    Run();
  }

  const TextScreen& Screen() const { return tk.Screen(); }

 private:
  void Run() {
    s.FileName = std::string(LessonBaseName) + ".chp";
    try {
      RunChapter(s);
    } catch (const OutOfKeys&) {
      ranOutOfKeys = true;
    }
  }
};

}  // namespace quill::test
