#include "hosts/headless/headless_host.h"

#include <iostream>

namespace quill {

HeadlessConsole::HeadlessConsole(HeadlessOptions options)
    : opt_(std::move(options)), out_(opt_.out ? opt_.out : &std::cout) {
  items_ = ParseKeyScript(opt_.keysText);
}

Capabilities HeadlessConsole::Caps() const { return {true, 16, true, false}; }
void HeadlessConsole::Present(const TextScreen& screen, uint32_t) { shown_ = screen; }
bool HeadlessConsole::KeyWaiting() { return false; }
uint8_t HeadlessConsole::ReadKey() { throw HeadlessStop{124}; }
int HeadlessConsole::RightPresses() { return rightPresses_; }
void HeadlessConsole::ClearTypeAhead() { typeAhead_.clear(); }
void HeadlessConsole::ResetMouse() { rightPresses_ = 0; }
void HeadlessConsole::Delay(int ms) {
  if (ms > 0) now_ += ms;
}
int64_t HeadlessConsole::NowMs() { return now_; }
void HeadlessConsole::Tone(int) {}
void HeadlessConsole::Bell() {}
void HeadlessConsole::RunCommand(const std::string&, const std::string&, const CommandOutput&) {}
void HeadlessConsole::Snapshot(const std::string&) {}
void HeadlessConsole::Finish(int) {}
void HeadlessConsole::Emit(const std::string& line) { *out_ << line << '\n'; }

}  // namespace quill
