// A pseudo-terminal for tests of the terminal host: the host gets the slave
// side, the test types into the master and collects what the host wrote.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <thread>

namespace quill::test {

class PtyTerminal {
 public:
  explicit PtyTerminal(int cols = 80, int rows = 25);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool Ok() const { return master_ >= 0; }
  int Slave() const { return slave_; }
  int Master() const { return master_; }

  // Bytes as if typed on the terminal.
  void Type(std::string_view bytes);
  // Changes the window size (the test raises SIGWINCH itself: the pty is not
  // the process's controlling terminal).
  void SetSize(int cols, int rows);

  // Everything the host has written so far, and the total byte count.
  std::string Output();
  size_t OutputSize();
  void ClearOutput();
  // fork() once the reader thread has started and while it is not inside an
  // allocation: a child of a
  // multithreaded process that inherits a held allocator lock can hang for
  // ever (the sanitizers' allocator has no fork handlers). The child must not
  // use this object's output.
  pid_t Fork();
  // Waits up to `timeoutMs` for `text` to appear in the output.
  bool WaitForOutput(std::string_view text, int timeoutMs = 2000);
  // Waits until no output has come for `quietMs` (at most `timeoutMs`).
  void WaitQuiet(int quietMs = 50, int timeoutMs = 2000);

 private:
  void ReadLoop();

  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};  // the reader has started and allocates only under mu_
  std::mutex mu_;
  std::string output_;
  size_t total_ = 0;
  std::chrono::steady_clock::time_point lastOutput_;
  std::thread reader_;
};

// Waits up to `timeoutMs` for the child `pid` to end, leaving its wait status
// in `status`; a child that does not end is killed, and the wait fails.
bool WaitForChild(pid_t pid, int& status, int timeoutMs);

}  // namespace quill::test
