// Commands that act in time: "#D" pauses, "#N" sounds, "#U" host commands,
// and the shared TimedWait and sound effects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/state.h"

namespace quill {

// Waits (ms div 100) - 1 steps of 100 ms; a waiting key (read and discarded)
// or a right-button press ends it early.
void TimedWait(LessonState& s, int32_t ms);
void CheerSound(LessonState& s);
void BuzzSound(LessonState& s);
bool RightButtonPressed(LessonState& s);

void DelayCommand(LessonState& s);  // "#D"
void SoundCommand(LessonState& s);  // "#N"
void DosCommand(LessonState& s);    // "#U"
void RunDosCommand(LessonState& s, const std::string& commandLine);

}  // namespace quill
