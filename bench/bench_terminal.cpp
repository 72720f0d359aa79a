// Figures of the terminal host on a pseudo-terminal: CPU used while waiting,
// drift of runs of short delays, and bytes written for screen changes.
// A plain program: it prints what it measured.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/terminal/terminal_host.h"
#include "support/pty_terminal.h"

namespace {

using quill::TerminalConsole;
using quill::TerminalOptions;
using quill::TextScreen;
using quill::test::PtyTerminal;
using SteadyClock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

template <typename F>
void MeasureCpu(const char* what, F wait) {
  double cpu0 = ThreadCpuSeconds();
  auto t0 = SteadyClock::now();
  wait();
  double wall = Seconds(SteadyClock::now() - t0);
  double cpu = ThreadCpuSeconds() - cpu0;
  std::printf("  %-44s wall %6.3f s  cpu %8.5f s  = %.4f %% of wall\n", what, wall, cpu,
              100.0 * cpu / wall);
}

void Fill(TextScreen& s, uint8_t ch, uint8_t attr) {
  for (int r = 1; r <= quill::kScreenRows; ++r)
    for (int c = 1; c <= quill::kScreenCols; ++c) s.Set(c, r, quill::Cell{ch, attr});
}

size_t BytesFor(PtyTerminal& pty, TerminalConsole& console, TextScreen& s) {
  pty.WaitQuiet(60);
  size_t before = pty.OutputSize();
  console.Present(s, s.Damaged());
  s.ClearDamage();
  pty.WaitQuiet(60);
  return pty.OutputSize() - before;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TERM", "xterm-256color", 0);
  setenv("LC_ALL", "C.UTF-8", 1);
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int waitMs = quick ? 2000 : 10000;

  PtyTerminal pty;
  if (!pty.Ok()) {
    std::fprintf(stderr, "bench_terminal: no pseudo-terminal\n");
    return 1;
  }
  TerminalOptions o;
  o.inFd = o.outFd = pty.Slave();
  TerminalConsole console(o);
  TextScreen screen;
  console.Present(screen, screen.Damaged());
  screen.ClearDamage();

  std::printf("CPU of the waiting thread (getrusage, RUSAGE_THREAD):\n");
  MeasureCpu("one Delay of the whole wait", [&] { console.Delay(waitMs); });
  MeasureCpu("a timed wait: Delay(100) + KeyWaiting, looped", [&] {
    for (int i = 0; i < waitMs / 100; ++i) {
      console.Delay(100);
      if (console.KeyWaiting()) break;
    }
  });

  std::printf("Drift of runs of short delays (goal: within 1 %%):\n");
  for (int run = 0; run < 5; ++run) {
    auto t0 = SteadyClock::now();
    for (int i = 0; i < 40; ++i) {
      console.Tone(200);
      console.Delay(2);
      console.Tone(0);
      console.Delay(20);
    }
    double ms = Seconds(SteadyClock::now() - t0) * 1000.0;
    std::printf("  40 x (2 ms + 20 ms): %8.3f ms for 880 ms, error %+.3f %%\n", ms,
                100.0 * (ms - 880.0) / 880.0);
  }
  {
    // A typing effect: one character, one Present and 2 ms, 500 times.
    auto t0 = SteadyClock::now();
    for (int i = 0; i < 500; ++i) {
      screen.Set(1 + i % 80, 2 + (i / 80), quill::Cell{'x', 0x1E});
      console.Present(screen, screen.Damaged());
      screen.ClearDamage();
      console.Delay(2);
    }
    double ms = Seconds(SteadyClock::now() - t0) * 1000.0;
    std::printf("  500 x (Present + 2 ms):  %8.3f ms for 1000 ms, error %+.3f %%\n", ms,
                100.0 * (ms - 1000.0) / 1000.0);
  }

  std::printf("Bytes written to the terminal:\n");
  Fill(screen, 'A', 0x1E);
  std::printf("  every cell changed (chars and colours): %zu bytes\n", BytesFor(pty, console, screen));
  for (int r = 1; r <= quill::kScreenRows; ++r)
    for (int c = 1; c <= quill::kScreenCols; ++c)
      screen.Set(c, r, quill::Cell{'A', static_cast<uint8_t>(quill::MakeAttr(c % 16, (c / 16) % 8))});
  std::printf("  every cell changed, colours vary per cell: %zu bytes\n", BytesFor(pty, console, screen));
  Fill(screen, 'B', 0x1E);
  std::printf("  every cell changed (chars only):        %zu bytes\n", BytesFor(pty, console, screen));
  Fill(screen, 0xB1, 0x4F);
  std::printf("  every cell changed to a glyph (U+2592): %zu bytes\n", BytesFor(pty, console, screen));
  screen.Set(40, 12, quill::Cell{'C', 0x4F});
  std::printf("  one cell changed:                       %zu bytes\n", BytesFor(pty, console, screen));
  screen.MarkAllDamaged();
  std::printf("  all rows marked damaged, none changed:  %zu bytes\n", BytesFor(pty, console, screen));
  console.Restore();
  return 0;
}
