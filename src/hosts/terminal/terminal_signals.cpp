// Acting on the signals the handlers have seen: ending, suspending and
// resuming, and following the terminal's size.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "hosts/terminal/terminal_impl.h"

namespace quill {
namespace {

// Asks the terminal to make its window this size (honoured by many terminal
// emulators, ignored by the rest); terminfo has no capability for it.
std::string ResizeRequest(int rows, int cols) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}
// How long a resize request is given to take effect before the notice shows.
constexpr auto kResizeWait = std::chrono::milliseconds(150);


}  // namespace

// --- Signals ---------------------------------------------------------------

void TerminalConsole::Impl::TakeSignalBytes() {
  if (sigRead < 0) return;
  unsigned char b[64];
  for (;;) {
    ssize_t n = read(sigRead, b, sizeof b);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      switch (b[i]) {
        case SIGINT: case SIGTERM: case SIGHUP: case SIGQUIT:
          if (!terminateSignal) terminateSignal = b[i];
          break;
        case SIGTSTP: suspendWanted = true; break;
        case SIGCONT: continued = true; break;
        case SIGWINCH: resized = true; break;
        default: break;
      }
    }
  }
}

void TerminalConsole::Impl::ActOnSignals() {
  if (terminateSignal) {
    int code = 128 + terminateSignal;
    Close();
    std::exit(code);
  }
  if (suspendWanted) {
    suspendWanted = false;
    Suspend();
  }
  if (continued) {
    // Stopped and continued from outside (SIGSTOP): take the terminal back.
    continued = false;
    TakeBack();
  }
  if (resized) {
    resized = false;
    Resize();
  }
}

void TerminalConsole::Impl::Suspend() {
  if (!active) return;
  WriteOut(LeaveBytes());
  if (haveModes) tcsetattr(inFd, TCSADRAIN, &savedModes);
  // Stop the ordinary way; execution goes on here after SIGCONT.
  struct sigaction dfl{}, mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, &old);
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  TakeSignalBytes();
  continued = false;
  TakeBack();
}

void TerminalConsole::Impl::TakeBack() {
  if (!active) return;
  delays.MakeStale();
  PutBackModes();
}

void TerminalConsole::Impl::Resize() {
  winsize ws{};
  if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    lines = ws.ws_row;
    cols = ws.ws_col;
  }
  const bool small = lines < kScreenRows || cols < kScreenCols;
  if (small && !tooSmall && !resizeAsked) {
    // First ask the terminal to grow (many emulators do), and give it a
    // moment before the notice goes up.
    resizeAsked = true;
    WriteOut(ResizeRequest(std::max(lines, kScreenRows), std::max(cols, kScreenCols)));
    pollfd pf{sigRead, POLLIN, 0};
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(kResizeWait).count();
    if (poll(&pf, 1, static_cast<int>(ms)) > 0) {
      TakeSignalBytes();
      if (resized) {
        resized = false;
        Resize();
        return;
      }
    }
  }
  if (!small) resizeAsked = false;
  tooSmall = small;
  encoder->Reset(lines, cols, tooSmall ? 0 : (lines - kScreenRows) / 2,
                 tooSmall ? 0 : (cols - kScreenCols) / 2);
  DrawAll();
}

void TerminalConsole::Impl::HoldWhileTooSmall(Clock::time_point& until) {
  // While the notice shows, the lesson is held: keys typed meanwhile are
  // dropped (Ctrl-C and Ctrl-Z still act) and its clock stands still.
  if (!tooSmall || !active) return;
  const auto start = Clock::now();
  while (tooSmall && active) {
    pollfd fds[2] = {{inFd, POLLIN, 0}, {sigRead, POLLIN, 0}};
    int r = poll(fds, 2, -1);
    if (r < 0 && errno != EINTR) {
      if (!terminateSignal) terminateSignal = SIGHUP;
    }
    if (r > 0 && (fds[1].revents & POLLIN)) TakeSignalBytes();
    if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      ReadInput();
      typeAhead.Clear();
    }
    ActOnSignals();
  }
  const auto d = Clock::now() - start;
  held += d;
  if (until != Clock::time_point::max()) until += d;
  delays.Shift(d);
}

}  // namespace quill
