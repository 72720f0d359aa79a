// Start-up of the player in a terminal: the time from starting quillplay on
// a pseudo-terminal to its first frame (the frame's clear-screen arriving),
// and to the whole first page of the tour (its pause bar), over repeated
// runs. A plain program: it prints what it measured.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A field left at -1 means its mark was not seen within the run, and main keeps such runs out of
// the figures.
struct Times {
  double firstFrameMs = -1;
  double firstPageMs = -1;
};

Times RunOnce(const char* player, const char* lesson) {
  Times t;
  int master = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  // The clock is read before the fork, so making the process and loading the program count towards
  // both times.
  const auto start = Clock::now();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return t;
  if (pid == 0) {
    execl(player, player, lesson, static_cast<char*>(nullptr));
    // Reached when execl fails. _exit leaves without the exit handlers and stdio flush inherited
    // from the parent, which would otherwise run in both processes.
    _exit(127);
  }
  std::string out;
  const auto limit = start + std::chrono::seconds(5);
  while (Clock::now() < limit && t.firstPageMs < 0) {
    pollfd p{master, POLLIN, 0};
    // The 100 ms timeout brings control back to the loop's test even when the player stays silent,
    // so the 5 second limit holds.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[8192];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The search covers everything gathered so far, since a mark may be split between two reads.
    // If both marks arrive in one read, both get the same time.
    if (t.firstFrameMs < 0 && out.find("\x1b[2J") != std::string::npos) t.firstFrameMs = ms;
    if (out.find("CONTINUE") != std::string::npos) t.firstPageMs = ms;
  }
  kill(pid, SIGTERM);
  // Reaps the child, so the repeated runs leave no zombies and do not overlap.
  waitpid(pid, nullptr, 0);
  close(master);
  return t;
}

// Takes a copy because it sorts. An even count gives the upper of the two middle values: with 60
// runs, v[30], the 31st smallest. An empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  const char* player = argc > 1 ? argv[1] : QUILLPLAY_BIN;
  const std::string lesson = std::string(QUILL_SOURCE_DIR) + "/examples/tour";
  const int runs = 60;
  std::vector<double> frame, page;
  RunOnce(player, lesson.c_str());  // warm the caches
  for (int i = 0; i < runs; ++i) {
    Times t = RunOnce(player, lesson.c_str());
    if (t.firstFrameMs >= 0) frame.push_back(t.firstFrameMs);
    if (t.firstPageMs >= 0) page.push_back(t.firstPageMs);
  }
  std::printf("Start-up on a pseudo-terminal (%s, %d runs):\n", player, runs);
  std::printf("  to the first frame:         median %6.2f ms, fastest %6.2f ms\n", Median(frame),
              frame.empty() ? 0 : *std::min_element(frame.begin(), frame.end()));
  std::printf("  to the tour's first page:   median %6.2f ms, fastest %6.2f ms\n", Median(page),
              page.empty() ? 0 : *std::min_element(page.begin(), page.end()));
  return 0;
}
