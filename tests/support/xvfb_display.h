// A private X display for tests of the window host: an Xvfb server on a
// display number it picks itself (free by construction), the windows on it
// found by title, their pixels read back, input sent through xdotool.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace quill::test {

class XvfbDisplay {
 public:
  // True when Xvfb and xdotool can be run.
  static bool Available();

  XvfbDisplay(int width = 1024, int height = 768);  // starts the server
  ~XvfbDisplay();                                    // stops it
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool Ok() const { return display_ != nullptr; }
  // ":N", for DISPLAY.
  const std::string& Name() const { return name_; }

  // The first top-level window whose title starts with `prefix`, waited
  // for up to `timeoutMs`; 0 when there is none.
  unsigned long FindWindow(const std::string& prefix, int timeoutMs = 10000);
  struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  };
  // The window's pixels now (empty when it is gone).
  Image Capture(unsigned long window);
  // Asks the window to close, as a window manager's close button does.
  void RequestClose(unsigned long window);

  // Runs xdotool with `args` on this display; its exit status.
  int XdoTool(const std::string& args);

 private:
  pid_t server_ = -1;
  std::string name_;
  ::_XDisplay* display_ = nullptr;
};

// Starts `argv` with `env` added to the environment; its pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env);
// Waits up to `timeoutMs` for `pid` to end; its exit status (128 + signal),
// or none when it is still running.
std::optional<int> WaitForExit(pid_t pid, int timeoutMs);

}  // namespace quill::test
