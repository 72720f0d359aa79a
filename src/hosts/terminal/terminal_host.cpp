#include "hosts/terminal/terminal_host.h"

#include <unistd.h>

#include <chrono>

#include "hosts/common/process.h"

namespace quill {

struct TerminalConsole::Impl {
  TerminalOptions options;
};

TerminalConsole::TerminalConsole(TerminalOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
}
TerminalConsole::~TerminalConsole() { Restore(); }
void TerminalConsole::Restore() {}
Capabilities TerminalConsole::Caps() const { return {true, 16, false, false}; }
void TerminalConsole::Present(const TextScreen&, uint32_t) {}
bool TerminalConsole::KeyWaiting() { return false; }
uint8_t TerminalConsole::ReadKey() { return 27; }
int TerminalConsole::RightPresses() { return 0; }
void TerminalConsole::ClearTypeAhead() {}
void TerminalConsole::ResetMouse() {}
void TerminalConsole::Delay(int) {}
int64_t TerminalConsole::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
void TerminalConsole::Tone(int) {}
void TerminalConsole::Bell() {}
void TerminalConsole::RunCommand(const std::string& commandLine, const std::string& workDir,
                                 const CommandOutput& output) {
  if (impl_->options.noCommands) return;
  RunHostCommand(commandLine, workDir, output);
}

bool StdoutIsTerminal() { return isatty(1) == 1; }

}  // namespace quill
