// The terminal host: shows the 80 x 25 screen in a terminal through ncursesw
// and reads keys and the mouse from it. It works on any pair of descriptors
// (a pseudo-terminal in tests). One console at a time has the terminal: it
// installs the process's handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT (give
// the terminal back, exit 128 + signal), SIGTSTP/SIGCONT (suspend, resume)
// and SIGWINCH (redraw), and puts the previous ones back when it restores.
// The constructor throws std::runtime_error when the terminal cannot be used
// (unknown TERM, no descriptors); nothing has been changed then.
#pragma once

#include <memory>

#include "hosts/common/text_look.h"
#include "toolkit/console.h"

namespace quill {

class Speaker;

struct TerminalOptions {
  int inFd = 0;
  int outFd = 1;
  bool noCommands = false;
  BlinkMode blink = BlinkMode::On;
  // False (--mouse off): no mouse at all; the terminal's own selection keeps
  // working.
  bool mouse = true;
  // Plays the tones (not owned): opened when the lesson first waits, after
  // the first frame; stopped when the terminal is given back. Null: tones
  // are silent.
  Speaker* speaker = nullptr;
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
  InputEvent ReadInput() override;
  int RightPresses() override;
  void ClearTypeAhead() override;
  void DiscardTypeAhead() override;
  void ResetMouse() override;
  void Delay(int ms) override;
  int DelaySteps(int stepMs, int steps) override;
  int64_t NowMs() override;
  void Tone(int hz) override;
  void Bell() override;
  void Checkpoint() override;
  void RunCommand(const std::string& commandLine, const std::string& workDir,
                  const CommandOutput& output) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when standard output is a terminal.
bool StdoutIsTerminal();

}  // namespace quill
