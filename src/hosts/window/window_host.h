// The window host: an SDL2 window that looks like the text screen, 80 x 25
// cells of 9 x 16 pixels (the line-drawing characters 192..223 carry their
// eighth column into the ninth, as text screens did), scaled by whole
// numbers to fit, letterboxed in black. Real blink at the text screen's rate,
// the blinking underline cursor, keys by the reader's layout, the mouse in
// cells. It sleeps in SDL's event wait with the next deadline (a delay, a
// blink, the cursor) as its timeout. Closing the window ends the player like
// Ctrl-C: exit status 130; signal N (SIGTERM, SIGHUP, SIGQUIT) ends it with
// 128 + N, as in the terminal.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "hosts/common/text_look.h"
#include "toolkit/cell_font.h"
#include "toolkit/console.h"

namespace quill {

class Speaker;

struct WindowOptions {
  CellFont font;
  std::string title;  // the window's title
  BlinkMode blink = BlinkMode::On;
  bool noCommands = false;
  bool mouse = true;  // false (--mouse off): the pointer and its buttons are not delivered
  Speaker* speaker = nullptr;  // not owned; opened when the lesson first waits, stopped on close
};

// No display, or SDL cannot make a window there.
struct WindowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr int kCellWidth = kCellPixelsWide;
constexpr int kCellHeight = kCellPixelsHigh;
constexpr int kWindowPixelsWide = kScreenCols * kCellWidth;   // 720
constexpr int kWindowPixelsHigh = kScreenRows * kCellHeight;  // 400
// Exit status when the reader closes the window.
constexpr int kWindowClosedStatus = 130;

class WindowConsole : public Console {
 public:
  explicit WindowConsole(WindowOptions options);  // opens the window; throws WindowError
  ~WindowConsole() override;                       // closes it (idempotent)
  WindowConsole(const WindowConsole&) = delete;
  WindowConsole& operator=(const WindowConsole&) = delete;

  void Close();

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

}  // namespace quill
