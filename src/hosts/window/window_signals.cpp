/*
 * Carries an ending signal out of its handler through a pipe: the handler writes the signal
 * number, and a thread blocked on the read end calls the wake function. The handler reaches its
 * state through globals, so only one object may live at a time.
 */
#include "hosts/window/window_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace quill {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t g_caught = 0;
int g_wakeWrite = -1;
struct sigaction g_old[std::size(kEndingSignals)];

extern "C" void OnWindowEndingSignal(int sig) {
  const int saved = errno;
  // Later signals still wake the thread, but the first number stays.
  if (!g_caught) g_caught = sig;
  const unsigned char b = static_cast<unsigned char>(sig);
  ssize_t r = write(g_wakeWrite, &b, 1);
  (void)r;
  // The interrupted code may be about to read errno, which write can change.
  errno = saved;
}

}  // namespace

EndingSignals::EndingSignals(std::function<void()> wake) : wake_(std::move(wake)) {
  int fds[2];
  // Without a pipe no handler is installed, and readFd_ stays -1, which makes the destructor
  // return at once.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  readFd_ = fds[0];
  g_wakeWrite = fds[1];
  thread_ = std::thread([this] {
    // The handlers run on the lesson's thread, never here.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
      unsigned char b = 0;
      const ssize_t n = read(readFd_, &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || b == 0) return;  // 0: asked to end
      wake_();
    }
  });
  struct sigaction sa {};
  sa.sa_handler = OnWindowEndingSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &sa, &g_old[i]);
}

EndingSignals::~EndingSignals() {
  if (readFd_ < 0) return;
  // Handlers go back first, so that none writes to the pipe once it is closed.
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &g_old[i], nullptr);
  const unsigned char end = 0;
  ssize_t r = write(g_wakeWrite, &end, 1);
  (void)r;
  thread_.join();
  close(g_wakeWrite);
  close(readFd_);
  g_wakeWrite = -1;
}

int EndingSignals::Caught() { return g_caught; }

}  // namespace quill
