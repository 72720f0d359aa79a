// The terminal host: shows the 80 x 25 screen in a terminal through ncursesw
// and reads keys and the mouse from it.
#pragma once

#include <memory>

#include "toolkit/console.h"

namespace quill {

struct TerminalOptions {
  int inFd = 0;
  int outFd = 1;
  bool noCommands = false;
};

class TerminalConsole : public Console {
 public:
  explicit TerminalConsole(TerminalOptions options = {});  // takes over the terminal
  ~TerminalConsole() override;                              // gives it back (idempotent)
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Gives the terminal back now (idempotent).
  void Restore();

  Capabilities Caps() const override;
  void Present(const TextScreen& screen, uint32_t damagedRows) override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  int RightPresses() override;
  void ClearTypeAhead() override;
  void ResetMouse() override;
  void Delay(int ms) override;
  int64_t NowMs() override;
  void Tone(int hz) override;
  void Bell() override;
  void RunCommand(const std::string& commandLine, const std::string& workDir,
                  const CommandOutput& output) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when standard output is a terminal.
bool StdoutIsTerminal();

}  // namespace quill
