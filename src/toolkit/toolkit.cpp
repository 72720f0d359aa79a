// Skeleton: filled in next.
#include "toolkit/toolkit.h"

namespace quill {

Toolkit::Toolkit(Console& console) : console_(console) {}

void Toolkit::InitScreen() {}
void Toolkit::InitMouse() {}
void Toolkit::InitWindows() {}
void Toolkit::InitListWidget() {}
void Toolkit::PutText(int, int, int, int, std::string_view) {}
void Toolkit::PutChars(int, int, std::string_view) {}
void Toolkit::SetCursorWriteColours(int, int) {}
void Toolkit::PutTextAtCursor(std::string_view) {}
void Toolkit::PutLineAtCursor(std::string_view) {}
void Toolkit::RepeatChar(int, uint8_t) {}
void Toolkit::ClearArea(int, int, int, int, int, int) {}
void Toolkit::SetAreaColours(int, int, int, int, int, int) {}
void Toolkit::PaintArea(int, int, int, int, int, int, uint8_t) {}
void Toolkit::ClearRow(int, int, int) {}
void Toolkit::DrawBox(int, int, int, int, int, int, int) {}
void Toolkit::DrawFilledBox(int, int, int, int, int, int, int) {}
void Toolkit::DrawGrowingBox(int, int, int, int, int, int, int) {}
void Toolkit::DrawHorizontalLine(int, int, int, int, int, int) {}
void Toolkit::DrawVerticalLine(int, int, int, int, int, int) {}
void Toolkit::MoveCursor(int, int) {}
void Toolkit::ShowCursor() {}
void Toolkit::HideCursor() {}
void Toolkit::SaveScreenSlot(int) {}
void Toolkit::RestoreScreenSlot(int) {}
void Toolkit::FreeScreenSlot(int) {}
bool Toolkit::SlotInUse(int) const { return 0; }
void Toolkit::RestoreSlotArea(int, int, int, int, int, int, int) {}
void Toolkit::SlideSlotIn(int, int) {}
void Toolkit::SlideSlotAreaIn(int, int, int, int, int, int) {}
void Toolkit::CopyArea(int, int, int, int, int, int) {}
void Toolkit::MoveArea(int, int, int, int, int, int) {}
void Toolkit::ScrollArea(ScrollWay, int, int, int, int) {}
void Toolkit::OpenWindow(int, int, int, int, int, int, int) {}
void Toolkit::OpenGrowingWindow(int, int, int, int, int, int, int) {}
void Toolkit::CloseWindow() {}
void Toolkit::SetMessageColours(int, int) {}
void Toolkit::SetMessageWindow(int, int, int, int) {}
void Toolkit::MessageWrite(std::string_view) {}
void Toolkit::MessageWriteLine(std::string_view) {}
void Toolkit::ClearScreen() {}
std::string Toolkit::ReadLineInput(int) { return {}; }
uint8_t Toolkit::WaitKeyOrClick() { return 0; }
bool Toolkit::KeyPressed() { return 0; }
void Toolkit::ClearTypeAhead() {}
void Toolkit::ResetMouse() {}
int Toolkit::RightButtonPresses() { return 0; }
void Toolkit::Delay(int) {}
void Toolkit::Sound(int) {}
void Toolkit::NoSound() {}
void Toolkit::Bell() {}
void Toolkit::AlertTone() {}
int64_t Toolkit::NowMs() { return 0; }
void Toolkit::Flush() {}
void Toolkit::PutCell(int, int, uint8_t, uint8_t) {}
void Toolkit::OpenWindowImpl(int, int, int, int, int, int, int, bool) {}

}  // namespace quill
