#include "hosts/common/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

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
  return RunHostCommand(commandLine, workDir, output, CommandStop{});
}

int RunHostCommand(const std::string& commandLine, const std::string& workDir,
                   const CommandOutput& output, const CommandStop& stop) {
  try {
    std::vector<std::string> argv = HostCommandArgv(commandLine);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    // Its own session: the command has no controlling terminal, so nothing it
    // does can reach the reader's terminal or stop on it.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU,
                  SIGWINCH, SIGCONT, SIGCHLD}) {
      sigaddset(&defaults, s);
    }
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      return -1;
    }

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

    while (!exited) {
      pollfd p[3];
      int n = 0;
      int readIdx = -1, pidIdx = -1, stopIdx = -1;
      if (pipeOpen) {
        readIdx = n;
        p[n++] = {readFd, POLLIN, 0};
      }
      if (pidFd >= 0) {
        pidIdx = n;
        p[n++] = {pidFd, POLLIN, 0};
      }
      if (stop.wakeFd >= 0) {
        stopIdx = n;
        p[n++] = {stop.wakeFd, POLLIN, 0};
      }
      // Without a pid descriptor the child's end is checked every 50 ms.
      int timeout = pidFd >= 0 ? -1 : 50;
      int pr = poll(p, static_cast<nfds_t>(n), timeout);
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
      if (stopIdx >= 0 && (p[stopIdx].revents & POLLIN) && stop.shouldStop &&
          stop.shouldStop()) {
        kill(-pid, SIGTERM);
        kill(pid, SIGTERM);
        reap(0);
        break;
      }
      if (pidIdx >= 0 && (p[pidIdx].revents & POLLIN)) {
        reap(0);
      } else if (!pipeOpen || pidFd < 0) {
        // The pipe closing usually means the end; wait for it then.
        reap(pipeOpen ? WNOHANG : 0);
      }
    }
    if (!exited) reap(0);
    drain();
    close(readFd);
    if (pidFd >= 0) close(pidFd);
    return DecodeStatus(status);
  } catch (...) {
    return -1;
  }
}

}  // namespace quill
