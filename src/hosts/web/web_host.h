// The web host: the player built to WebAssembly, in a page. The screen is
// painted in pixels like the window host's (9 x 16 cells, the sixteen
// colours, real blink, the underline cursor) and put on the page's canvas;
// keys, text and the mouse come from the page's events; tones go to the
// browser's audio. The lesson code stays synchronous: every wait of this
// host gives the browser its turn (the toolchain's Asyncify unwinds the
// stack and resumes it when the wait's deadline comes or an event
// arrives), so a waiting lesson costs nothing and the tab never freezes.
// The browser half of the host is web_host.js.
#pragma once

#include <memory>
#include <string>

#include "hosts/common/pixel_screen.h"
#include "toolkit/console.h"

namespace quill {

// Thrown out of a wait when the page stops the lesson (the reader opened
// another one); the app catches it.
struct WebStop {};

class WebConsole : public Console {
 public:
  // `mouse` false: no mouse at all, as the reader chose.
  WebConsole(const GlyphRows& glyphs, bool mouse);
  ~WebConsole() override;
  WebConsole(const WebConsole&) = delete;
  WebConsole& operator=(const WebConsole&) = delete;

  Capabilities Caps() const override;
  void Present(const TextScreen& screen, uint32_t damagedRows) override;
  bool KeyWaiting() override;
  InputEvent ReadInput() override;
  int RightPresses() override;
  void ClearTypeAhead() override;
  void ResetMouse() override;
  void Delay(int ms) override;
  int DelaySteps(int stepMs, int steps) override;
  int64_t NowMs() override;
  void Tone(int hz) override;
  void Bell() override;
  // Host commands never run in a browser: the page says so in one line.
  void RunCommand(const std::string& commandLine, const std::string& workDir,
                  const CommandOutput& output) override;
  void CommandSkipped(const std::string& commandLine) override;
  // A lesson that loops without waiting still gives the browser its turn
  // (the tab never freezes) and can be stopped by opening another one.
  void Checkpoint() override;

  // The lesson has ended: the speaker is left silent.
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quill
