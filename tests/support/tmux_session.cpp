/*
 * Each operation on a session is a short run of the tmux client: Tmux builds the command line with
 * the session's own socket and config, and RunCapture spawns it and collects its output. The
 * constructor only writes the config; Start brings up the server with the program in a session
 * named main, which the later calls address. The waiting methods repeat a query every 20 ms until
 * it succeeds or the deadline passes. Kill ends the server, and the destructor calls it as well.
 */
#include "support/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

extern char** environ;

namespace quill::test {
namespace {

// Runs argv (searched in PATH), collecting stdout; stderr goes to /dev/null.
int RunCapture(const std::vector<std::string>& argv, std::string* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      // Output is drained even when the caller wants none, so the child cannot stall on a full
      // pipe.
      if (out) out->append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Cuts only the end: blanks before and between fields stay, and WaitForExit counts on them to
// notice an empty field.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so the string is closed, an escaped
      // quote added and the string reopened: it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

bool TmuxSession::Available() {
  std::string out;
  return RunCapture({"tmux", "-V"}, &out) == 0;
}

TmuxSession::TmuxSession(int cols, int rows) : cols_(cols), rows_(rows) {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, the counter the sessions within one of
  // them.
  socket_ = "quilltest-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  const char* tmp = std::getenv("TMPDIR");
  configPath_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + socket_ + ".conf";
  std::ofstream conf(configPath_);
  // No status line (the pane is the whole window), the pane stays when the
  // program ends, and the window keeps the size it is given (resize-window fixes it).
  conf << "set -g status off\n"
          "set -g remain-on-exit on\n"
          "set -g default-terminal tmux-256color\n"
          "set -sg escape-time 0\n";
}

TmuxSession::~TmuxSession() {
  Kill();
  std::remove(configPath_.c_str());
}

int TmuxSession::Tmux(const std::vector<std::string>& args, std::string* out) {
  // The -L socket keeps these commands apart from the user's default server. The -f file is read
  // when the server starts, so it matters for the first call of Start and not for later ones.
  std::vector<std::string> argv{"env", "LC_ALL=C.UTF-8", "tmux", "-u", "-L", socket_,
                                "-f", configPath_};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCapture(argv, out);
}

bool TmuxSession::Start(const std::string& shellCommand) {
  std::string cmd = "LC_ALL=C.UTF-8 LANG=C.UTF-8; export LC_ALL LANG; " + shellCommand;
  // tmux passes this string to a shell of its own, so the command is quoted once more to reach
  // /bin/sh -c as a single argument.
  int rc = Tmux({"new-session", "-d", "-s", "main", "-x", std::to_string(cols_), "-y",
                 std::to_string(rows_), "/bin/sh -c " + ShellQuote(cmd)});
  started_ = rc == 0;
  if (started_) {
    // Asked now, because Kill needs the path when the server can no longer answer.
    socketPath_ = Format("#{socket_path}");
    // A guard that takes the server down if the test process dies without
    // killing it, so no server outlives its test run.
    std::string guard = "while kill -0 " + std::to_string(getpid()) +
                        " 2>/dev/null; do sleep 1; done; tmux -L " + socket_ + " kill-server";
    // The guard sits in a second session of the same server, so kill-server ends it together with
    // the program.
    Tmux({"new-session", "-d", "-s", "guard", "/bin/sh -c " + ShellQuote(guard)});
  }
  return started_;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"send-keys", "-t", "main"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendText(const std::string& text) {
  // With -l the word Enter is typed as five letters, where SendKeys would press the key.
  Tmux({"send-keys", "-t", "main", "-l", text});
}

void TmuxSession::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  Tmux({"resize-window", "-t", "main", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::string TmuxSession::Capture() {
  std::string out;
  Tmux({"capture-pane", "-p", "-t", "main"}, &out);
  return out;
}

std::string TmuxSession::CaptureWithColours() {
  std::string out;
  Tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}, &out);
  return out;
}

bool TmuxSession::WaitForText(const std::string& text, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (Capture().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<int> TmuxSession::WaitForExit(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::string f = Trim(Format("#{pane_dead} #{pane_dead_status} #{pane_dead_signal}"));
    // Exit status 3 reads "1 3" after trimming and gives 3. For signal 9 the status field is
    // empty, so the text is "1  9": the part after "1 " starts with a blank, the code comes out
    // empty, the signal is 9 and the result is 137. While the program runs, the first field is 0.
    if (f.rfind("1 ", 0) == 0) {
      std::string status = f.substr(2);
      auto sp = status.find(' ');
      std::string code = status.substr(0, sp);
      std::string sig = sp == std::string::npos ? "" : status.substr(sp + 1);
      if (!code.empty()) return std::atoi(code.c_str());
      if (!sig.empty()) return 128 + std::atoi(sig.c_str());
      return -1;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TmuxSession::Format(const std::string& format) {
  std::string out;
  Tmux({"display-message", "-p", "-t", "main", format}, &out);
  return Trim(out);
}

// atoi gives 0 for the empty text of a failed query.
int TmuxSession::PanePid() { return std::atoi(Format("#{pane_pid}").c_str()); }

void TmuxSession::Kill() {
  if (!started_) return;
  started_ = false;
  Tmux({"kill-server"});
  // The server leaves its socket file behind.
  if (!socketPath_.empty()) unlink(socketPath_.c_str());
}

}  // namespace quill::test
