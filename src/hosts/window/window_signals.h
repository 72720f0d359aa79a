// The signals that end the player, for the window host: each is recorded and
// wakes the window's event wait, so that the player ends with status
// 128 + the signal, as in the terminal.
#pragma once

#include <functional>
#include <thread>

namespace quill {

class EndingSignals {
 public:
  // Handles SIGINT, SIGTERM, SIGHUP and SIGQUIT from now on. `wake` is called
  // once per caught signal, on a thread of this object's that otherwise
  // sleeps in a read (a signal handler may not call into SDL).
  explicit EndingSignals(std::function<void()> wake);
  // Puts the old handlers back and ends the thread.
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // The first signal caught, or 0.
  static int Caught();

 private:
  std::function<void()> wake_;
  int readFd_ = -1;
  std::thread thread_;
};

}  // namespace quill
