/*
 * A background thread drains the master side of the pty into a buffer, so that the host does not
 * block on a full terminal while the test is busy. The mutex mu_ guards the buffer, the byte total
 * and the time of the last output, and the methods that wait for output poll these until a
 * deadline. The thread starts in the constructor and is joined before the descriptors close.
 */
#include "support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quill::test {

PtyTerminal::PtyTerminal(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
    // With both at -1, Ok() is false, no reader starts and the destructor closes nothing. Fork
    // needs a reader, since it waits for running_.
    master_ = slave_ = -1;
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  lastOutput_ = std::chrono::steady_clock::now();
  reader_ = std::thread([this] { ReadLoop(); });
}

PtyTerminal::~PtyTerminal() {
  stop_ = true;
  // The reader sees stop_ after at most a short poll. It must be gone before master_ closes, or it
  // could read from a descriptor number already reused.
  if (reader_.joinable()) reader_.join();
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

void PtyTerminal::ReadLoop() {
  char buf[8192];
  running_ = true;
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, 10);
    if (r <= 0) continue;
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      std::lock_guard<std::mutex> lock(mu_);
      output_.append(buf, static_cast<size_t>(n));
      total_ += static_cast<size_t>(n);
      lastOutput_ = std::chrono::steady_clock::now();
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      // EIO while no slave is open: wait for the next one.
      poll(nullptr, 0, 10);
    }
  }
}

pid_t PtyTerminal::Fork() {
  // A starting thread allocates its own bookkeeping; after that the reader
  // allocates only while it holds mu_.
  while (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::lock_guard<std::mutex> lock(mu_);
  return fork();
}

void PtyTerminal::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyTerminal::SetSize(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

std::string PtyTerminal::Output() {
  std::lock_guard<std::mutex> lock(mu_);
  return output_;
}

size_t PtyTerminal::OutputSize() {
  std::lock_guard<std::mutex> lock(mu_);
  return total_;
}

void PtyTerminal::ClearOutput() {
  std::lock_guard<std::mutex> lock(mu_);
  // total_ is kept, so OutputSize goes on counting from the start.
  output_.clear();
}

bool PtyTerminal::WaitForOutput(std::string_view text, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The text is looked for before the clock is checked, so even a timeout of 0 gets one look.
    // Output from before the call counts too, unless ClearOutput removed it.
    if (Output().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    poll(nullptr, 0, 5);
  }
}

void PtyTerminal::WaitQuiet(int quietMs, int timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    {
      // Quiet since the call as well: output just written may not have been
      // read from the master yet.
      std::lock_guard<std::mutex> lock(mu_);
      // With quietMs 50 and the last output 200 ms before the call, this returns about 50 ms after
      // the call, not at once.
      if (now - std::max(lastOutput_, start) >= std::chrono::milliseconds(quietMs)) return;
    }
    if (now >= end) return;
    poll(nullptr, 0, 5);
  }
}

bool WaitForChild(pid_t pid, int& status, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    poll(nullptr, 0, 10);
  } while (std::chrono::steady_clock::now() < end);
  kill(pid, SIGKILL);
  // Blocks until the killed child is reaped, so that no zombie stays behind.
  waitpid(pid, &status, 0);
  return false;
}

}  // namespace quill::test
