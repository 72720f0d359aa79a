// Timed waits, sound effects and host commands.
#include "present/timing.h"

namespace quill {

bool RightButtonPressed(LessonState& s) {
  bool pressed = s.tk.RightButtonPresses() >= 1;
  s.tk.ResetMouse();
  return pressed;
}

void TimedWait(LessonState& s, int32_t ms) {
  s.tk.ResetMouse();
  for (int32_t counter = 1; counter < ms / 100; ++counter) s.tk.Delay(100);
  s.tk.ResetMouse();
}

void CheerSound(LessonState&) {}
void BuzzSound(LessonState&) {}
void DelayCommand(LessonState&) {}
void SoundCommand(LessonState&) {}
void DosCommand(LessonState&) {}
void RunDosCommand(LessonState&, const std::string&) {}

}  // namespace quill
