// Toolkit start-up, input, time and sound. Every input check and every wait
// first presents the screen, so the reader always sees what was drawn before
// the program stops to look at the keyboard or the clock.
#include "toolkit/toolkit.h"

#include <algorithm>
#include <cmath>

namespace quill {

Toolkit::Toolkit(Console& console) : console_(console) {}

void Toolkit::InitScreen() {
  colour_ = console_.Caps().colour;
  std::array<Cell, kScreenCells> blank{};
  screen_.SetAll(blank);
  screen_.SetCursor(CursorState{});
  screen_.MarkAllDamaged();
  cursorWriteAttr_ = 0x07;
  messageAttr_ = 0x07;
  msgX1_ = 1;
  msgY1_ = 1;
  msgX2_ = kScreenCols;
  msgY2_ = kScreenRows;
  pendingWrap_ = false;
}

void Toolkit::InitMouse() {
  mouse_ = console_.Caps().mouse;
  console_.ResetMouse();
}

void Toolkit::InitWindows() { windows_.clear(); }

void Toolkit::InitListWidget() {
  if (colour_) {
    list_.boxAttr = MakeAttr(14, 1);
    list_.itemAttr = MakeAttr(7, 1);
    list_.highlightAttr = MakeAttr(15, 4);
  } else {
    list_.boxAttr = MakeAttr(15, 0);
    list_.itemAttr = MakeAttr(7, 0);
    // Without colours only reverse video stands out.
    list_.highlightAttr = MakeAttr(0, 7);
  }
  list_.exitKeys = {key::Enter, key::LeftButton};
}

void Toolkit::Flush() {
  if (screen_.Damaged() == 0 && !screen_.CursorChanged()) return;
  console_.Present(screen_, screen_.Damaged());
  screen_.ClearDamage();
}

uint8_t Toolkit::WaitKeyOrClick() { return WaitInput().code; }

InputEvent Toolkit::WaitInput() {
  Flush();
  return console_.ReadInput();
}

void Toolkit::Waiting(const WaitInfo& info) {
  Flush();
  console_.Waiting(info);
}

bool Toolkit::KeyPressed() {
  Flush();
  return console_.KeyWaiting();
}

void Toolkit::ClearTypeAhead() { console_.ClearTypeAhead(); }

void Toolkit::DiscardTypeAhead() { console_.DiscardTypeAhead(); }

void Toolkit::ResetMouse() { console_.ResetMouse(); }

int Toolkit::RightButtonPresses() {
  Flush();
  return console_.RightPresses();
}

int Toolkit::Paced(int ms) const {
  if (pace_ == 1.0) return ms;
  // Held within int: a slowed delay cannot wrap round to a short one.
  const double scaled = std::min(static_cast<double>(ms) * pace_, 2147483647.0);
  return static_cast<int>(std::lround(scaled));
}

void Toolkit::Delay(int ms) {
  Flush();
  console_.Delay(Paced(ms));
}

int Toolkit::DelaySteps(int stepMs, int steps) {
  Flush();
  const int paced = Paced(stepMs);
  // No wait at all (--pace 0): the steps pass at once, each still looked at.
  if (paced <= 0) {
    console_.Delay(paced);
    return 1;
  }
  return console_.DelaySteps(paced, steps);
}

// A frequency below 0 is silence, like 0.
void Toolkit::Sound(int hz) { console_.Tone(std::max(hz, 0)); }
void Toolkit::NoSound() { console_.Tone(0); }
void Toolkit::Bell() { console_.Bell(); }

void Toolkit::AlertTone() {
  Sound(800);
  Delay(150);
  Sound(600);
  Delay(100);
  NoSound();
}

int64_t Toolkit::NowMs() { return console_.NowMs(); }

}  // namespace quill
