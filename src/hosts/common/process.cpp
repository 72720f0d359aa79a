#include "hosts/common/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>

extern char** environ;

namespace quill {
namespace {

// A descriptor that becomes readable when the child ends (Linux 5.3+), or -1.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

// The write end of the pipe through which a signal that ends the program
// reaches a running command's loop (endOnSignals).
int g_signalWrite = -1;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void OnEndingSignal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  ssize_t r = write(g_signalWrite, &b, 1);
  (void)r;
  errno = saved;
}

// While it lives, the ending signals are written into a pipe instead of
// acting; afterwards the first one caught is raised again with the old
// dispositions back.
class SignalsToPipe {
 public:
  SignalsToPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    g_signalWrite = fds[1];
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &sa, &old_[i]);
  }
  ~SignalsToPipe() {
    if (readFd_ < 0) return;
    TakeSignal();
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &old_[i], nullptr);
    close(g_signalWrite);
    g_signalWrite = -1;
    close(readFd_);
    if (caught_) raise(caught_);
  }
  SignalsToPipe(const SignalsToPipe&) = delete;
  SignalsToPipe& operator=(const SignalsToPipe&) = delete;

  int ReadFd() const { return readFd_; }
  // True once an ending signal has come.
  bool TakeSignal() {
    unsigned char b;
    while (readFd_ >= 0 && read(readFd_, &b, 1) == 1)
      if (!caught_) caught_ = b;
    return caught_ != 0;
  }

 private:
  int readFd_ = -1;
  int caught_ = 0;
  struct sigaction old_[std::size(kEndingSignals)] {};
};

// The kernel's own sigaction record, all zero: the default action, no flags,
// nothing blocked, whatever the architecture's field order. Large enough for
// every layout.
struct KernelSigaction {
  unsigned long words[8];
};

// In the child between fork and exec: only system calls. Every signal's
// disposition goes back to its default, the C library's own two included
// (the C library's calls refuse to touch those, and a spawn through it
// leaves them ignored in the command), and nothing stays blocked.
void DefaultAllSignals() {
  const KernelSigaction dfl{};
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof(uint64_t));
  }
  const uint64_t none = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
}

// Marks every descriptor from 3 on to close at exec (the error pipe's
// write end stays open until then).
void CloseFromThreeAtExec() {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) == 0) return;
#endif
  rlimit lim{};
  const rlim_t top = getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY
                         ? std::min<rlim_t>(lim.rlim_cur, 1 << 20)
                         : 65536;
  for (rlim_t fd = 3; fd < top; ++fd) fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// Starts argv in a session of its own, in workDir, standard input from
// /dev/null, standard output and error into outFd, every signal at its
// default. The pid, or -1 with errno set when it could not start (the
// child's own errno reaches us through a pipe that closes at exec).
pid_t StartChild(char* const* argv, const std::string& workDir, int outFd) {
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return -1;
  // No handler of ours may run in the child before its dispositions are
  // reset: everything is blocked across the fork.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = fork();
  if (pid == 0) {
    int e = 0;
    if (setsid() < 0) e = errno;
    if (!e && !workDir.empty() && chdir(workDir.c_str()) != 0) e = errno;
    if (!e) {
      const int in = open("/dev/null", O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0) e = errno;
    }
    if (!e) {
      CloseFromThreeAtExec();
      DefaultAllSignals();
      execve(argv[0], argv, environ);
      e = errno;
    }
    ssize_t w = write(err[1], &e, sizeof e);
    (void)w;
    _exit(127);
  }
  const int forkErr = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(err[1]);
  if (pid < 0) {
    close(err[0]);
    errno = forkErr;
    return -1;
  }
  int childErr = 0;
  ssize_t n;
  do {
    n = read(err[0], &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  close(err[0]);
  if (n == static_cast<ssize_t>(sizeof childErr)) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    errno = childErr;
    return -1;
  }
  return pid;
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Passes a chunk on; an exception of the receiver stops the delivery but not
// the command, which is still waited for.
void Deliver(const CommandOutput& output, bool& delivering, const char* data, size_t n) {
  if (!delivering || !output) return;
  try {
    output(std::string_view(data, n));
  } catch (...) {
    delivering = false;
  }
}

}  // namespace

std::vector<std::string> HostCommandArgv(const std::string& commandLine) {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec && *comspec) {
    // COMSPEC names the interpreter itself: no search path, no second shell.
    // A relative name is taken from the player's working directory.
    std::string program = comspec;
    std::error_code ec;
    if (program.front() != '/') {
      auto abs = std::filesystem::absolute(program, ec);
      if (!ec) program = abs.string();
    }
    return {program, "/c", commandLine};
  }
  return {"/bin/sh", "-c", commandLine};
}

int RunHostCommand(const std::string& commandLine, const std::string& workDir,
                   const CommandOutput& output) {
  return RunHostCommand(commandLine, workDir, output, CommandStop{}).status;
}

CommandResult RunHostCommand(const std::string& commandLine, const std::string& workDir,
                             const CommandOutput& output, const CommandStop& stop) {
  CommandResult result;
  try {
    std::vector<std::string> argv = HostCommandArgv(commandLine);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return result;

    // Its own session: the command has no controlling terminal, so nothing it
    // does can reach the reader's terminal or stop on it; and its process
    // group is the session, so ending the group ends all of it. It starts
    // with every signal at its default and none blocked.
    // The ending signals are caught before the command starts, so one that
    // comes at any moment after it has started ends the command too. The
    // command itself starts with their default actions.
    std::optional<SignalsToPipe> signals;
    if (stop.endOnSignals) signals.emplace();

    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = StartChild(args.data(), workDir, fds[1]);
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return result;
    }

    const auto started = std::chrono::steady_clock::now();
    const int readFd = fds[0];
    const int pidFd = OpenPidFd(pid);
    bool delivering = true;
    bool pipeOpen = true;
    bool exited = false;
    int status = 0;
    char buf[4096];

    auto reap = [&](int flags) {
      if (exited) return true;
      pid_t r;
      do {
        r = waitpid(pid, &status, flags);
      } while (r < 0 && errno == EINTR);
      if (r == pid || (r < 0 && errno == ECHILD)) exited = true;
      return exited;
    };
    auto drain = [&]() {
      // After the command has ended: take what is already in the pipe, but do
      // not wait for processes it left behind that still hold it open.
      fcntl(readFd, F_SETFL, fcntl(readFd, F_GETFL) | O_NONBLOCK);
      for (;;) {
        ssize_t n = read(readFd, buf, sizeof buf);
        if (n > 0) {
          Deliver(output, delivering, buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else {
          break;
        }
      }
    };
    // Ends the whole process group: SIGTERM, and SIGKILL for whatever is
    // still there after the grace time.
    auto endGroup = [&]() {
      kill(-pid, SIGTERM);
      kill(pid, SIGTERM);
      const auto grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandGraceMs);
      while (std::chrono::steady_clock::now() < grace) {
        reap(WNOHANG);
        if (exited && kill(-pid, 0) != 0) return;  // nothing of the group is left
        poll(nullptr, 0, 10);
      }
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      reap(0);
    };
    auto msLeft = [&]() -> int64_t {
      if (stop.timeoutMs < 0) return -1;
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();
      return std::max<int64_t>(stop.timeoutMs - spent, 0);
    };

    while (!exited) {
      std::vector<pollfd> p;
      int readIdx = -1, pidIdx = -1;
      if (pipeOpen) {
        readIdx = static_cast<int>(p.size());
        p.push_back({readFd, POLLIN, 0});
      }
      if (pidFd >= 0) {
        pidIdx = static_cast<int>(p.size());
        p.push_back({pidFd, POLLIN, 0});
      }
      int signalIdx = -1;
      if (signals && signals->ReadFd() >= 0) {
        signalIdx = static_cast<int>(p.size());
        p.push_back({signals->ReadFd(), POLLIN, 0});
      }
      const size_t wakeFrom = p.size();
      for (int fd : stop.wakeFds)
        if (fd >= 0) p.push_back({fd, POLLIN, 0});
      // Without a pid descriptor the child's end is checked every 50 ms.
      int64_t timeout = pidFd >= 0 ? -1 : 50;
      const int64_t left = msLeft();
      if (left >= 0) timeout = timeout < 0 ? left : std::min(timeout, left);
      if (left == 0) {
        result.timedOut = true;
        endGroup();
        break;
      }
      int pr = poll(p.data(), static_cast<nfds_t>(p.size()), static_cast<int>(timeout));
      if (pr < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (readIdx >= 0 && (p[readIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t got = read(readFd, buf, sizeof buf);
        if (got > 0) {
          Deliver(output, delivering, buf, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          pipeOpen = false;
        }
      }
      if (signalIdx >= 0 && (p[signalIdx].revents & POLLIN) && signals->TakeSignal()) {
        result.stopped = true;
        endGroup();
        break;
      }
      bool woken = false;
      for (size_t i = wakeFrom; i < p.size(); ++i)
        if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) woken = true;
      if (woken && stop.shouldStop && stop.shouldStop()) {
        result.stopped = true;
        endGroup();
        break;
      }
      if (woken && stop.shouldSuspend && stop.suspend && stop.shouldSuspend()) {
        // The command is a session of its own, an orphan to job control:
        // only SIGSTOP stops it.
        kill(-pid, SIGSTOP);
        stop.suspend();
        kill(-pid, SIGCONT);
      }
      if (pidIdx >= 0 && (p[pidIdx].revents & POLLIN)) {
        reap(0);
      } else if (!pipeOpen || pidFd < 0) {
        // The pipe closing usually means the end; the poll above waits for
        // it (or looks again in 50 ms), so the time limit still holds.
        reap(WNOHANG);
      }
    }
    if (!exited) reap(0);
    drain();
    close(readFd);
    if (pidFd >= 0) close(pidFd);
    result.status = DecodeStatus(status);
    return result;
  } catch (...) {
    return result;
  }
}

}  // namespace quill
