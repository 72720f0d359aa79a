// Helpers of the question tests: what the speaker said, and the screen as it
// stood during the sounds and waits.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/lesson_harness.h"

namespace quill::test {

// The verdict sound of a question: the buzz is 200 Hz, the cheer 300 to
// 499 Hz, the alert tone 800 then 600 Hz.
inline bool Buzzed(const ScriptedConsole& c) {
  return std::any_of(c.tones.begin(), c.tones.end(), [](const auto& t) { return t.hz == 200; });
}
inline bool Cheered(const ScriptedConsole& c) {
  return std::any_of(c.tones.begin(), c.tones.end(),
                     [](const auto& t) { return t.hz >= 300 && t.hz <= 499; });
}
inline int CountTone(const ScriptedConsole& c, int hz) {
  return static_cast<int>(
      std::count_if(c.tones.begin(), c.tones.end(), [hz](const auto& t) { return t.hz == hz; }));
}

// Keeps the screen shown at every delay.
inline void KeepScreensAtDelays(LessonHarness& h, std::vector<TextScreen>& screens) {
  h.console.onDelay = [&screens](ScriptedConsole& c, int) { screens.push_back(c.shown); };
}

}  // namespace quill::test
