#include "hosts/terminal/terminal_host.h"
#include "toolkit/toolkit.h"

// ncurses must see the wide-character interface.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

#include <curses.h>
#include <term.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

#include "hosts/common/process.h"
#include "hosts/terminal/glyphs.h"
#include "hosts/terminal/input_decoder.h"

namespace quill {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTooSmall = "Please enlarge the terminal to at least 80 x 25.";
// Any-motion mouse tracking with SGR coordinates, and off again.
constexpr const char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
constexpr const char kMouseOff[] = "\x1b[?1006l\x1b[?1003l";
// How long the rest of an escape sequence may take before a lone ESC counts
// as the Esc key.
constexpr auto kEscapeWait = std::chrono::milliseconds(25);
// A delay deadline further behind than this (after a wait for a key, a
// command, a suspension) restarts from now instead of catching up.
constexpr auto kDeadlineSlack = std::chrono::milliseconds(50);
// Type-ahead bounds: keys as a generous keyboard buffer; mouse movements
// beyond a few are dropped so that a moving mouse cannot flood it.
constexpr size_t kMaxQueued = 256;
constexpr size_t kMaxMouseQueued = 32;

// --- Signals --------------------------------------------------------------
// Handlers only write the signal number into a pipe; the console acts on it
// when it next waits or looks for input. Crash signals put the terminal back
// with bytes prepared in advance (write and tcsetattr are safe there).

int g_sigWrite = -1;
char g_resetBytes[256];
size_t g_resetLen = 0;
int g_resetOutFd = -1;
int g_resetInFd = -1;
termios g_resetModes;
bool g_resetHaveModes = false;

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

extern "C" void OnSignal(int sig) {
  int saved = errno;
  if (g_sigWrite >= 0) {
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t r = write(g_sigWrite, &b, 1);
    (void)r;
  }
  errno = saved;
}

extern "C" void OnCrash(int sig) {
  if (g_resetOutFd >= 0) {
    ssize_t r = write(g_resetOutFd, g_resetBytes, g_resetLen);
    (void)r;
  }
  if (g_resetHaveModes && g_resetInFd >= 0) tcsetattr(g_resetInFd, TCSANOW, &g_resetModes);
  // The handler was installed with SA_RESETHAND: raising again ends the
  // program the ordinary way (core dump and all).
  raise(sig);
}

// DOS colour numbers (blue = 1, red = 4) to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  if (!cs) return false;
  std::string s = cs;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s == "UTF-8" || s == "UTF8";
}

// The console that has the terminal, so that an exit() from anywhere still
// gives the terminal back.
struct Closable {
  virtual void Close() = 0;
 protected:
  ~Closable() = default;
};
Closable* g_active = nullptr;

void RestoreAtExit() {
  if (g_active) g_active->Close();
}

}  // namespace

struct TerminalConsole::Impl final : Closable {
  TerminalOptions options;
  bool active = false;

  FILE* inFile = nullptr;
  FILE* outFile = nullptr;
  int outFd = -1;  // our own duplicate of options.outFd
  SCREEN* screen = nullptr;
  termios savedModes{};
  bool haveModes = false;
  int sigRead = -1;
  struct sigaction oldActions[NSIG]{};

  bool utf8 = false;
  Capabilities caps{};
  TerminalGlyph glyphs[256];
  attr_t cellAttrs[256]{};
  short cellPairs[256]{};

  InputDecoder decoder{true};
  Clock::time_point escDeadline{};
  using Queued = InputEvent;
  std::deque<Queued> queue;
  size_t mouseQueued = 0;
  int rightPresses = 0;

  // What the screen should show, kept for redraws after a resize or a
  // suspension.
  TextScreen shown;
  bool haveShown = false;
  int originCol = 0;
  int originRow = 0;
  bool tooSmall = false;
  int cursorMode = -1;  // the curs_set value last given

  Clock::time_point deadline{};
  bool deadlineStale = true;

  // Signals seen and not yet acted on.
  int terminateSignal = 0;
  bool suspendWanted = false;
  bool continued = false;
  bool resized = false;

  void Open();
  void Close() override;
  void ComputeStyles();
  void WriteOut(const char* data, size_t n);
  void MouseTracking(bool on);

  void TakeSignalBytes();
  void ActOnSignals();
  void Suspend();
  void TakeBack();
  void Resize();

  void ReadInput();
  void Deliver();
  // Reads input and acts on signals until `until`; returns early once
  // anything is queued when `untilInput` is set.
  void Pump(Clock::time_point until, bool untilInput);

  void DrawRow(int row);
  void DrawAll();
  void PlaceCursor();
  bool KeyQueued() const {
    return std::any_of(queue.begin(), queue.end(), [](const Queued& q) { return !q.IsMouse(); });
  }
};

// --- Taking over and giving back -------------------------------------------

void TerminalConsole::Impl::Open() {
  // ncurses and the signal handlers are the process's: one console at a time.
  if (g_active) throw std::runtime_error("another terminal console is still open");
  std::setlocale(LC_ALL, "");
  utf8 = LocaleIsUtf8();
  decoder = InputDecoder(utf8);

  const int inFd = options.inFd;
  if (tcgetattr(inFd, &savedModes) == 0) haveModes = true;

  int sp[2];
  if (pipe2(sp, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create a pipe");
  sigRead = sp[0];
  g_sigWrite = sp[1];

  // Our handlers go in before ncurses starts, so that it keeps its own away.
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : kHandledSignals) sigaction(s, &sa, &oldActions[s]);
  struct sigaction crash{};
  crash.sa_handler = OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : kCrashSignals) sigaction(s, &crash, &oldActions[s]);

  // Streams of our own duplicates, so that closing them leaves the caller's
  // descriptors open.
  auto openStream = [](int fd, const char* mode) -> FILE* {
    int dup = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
    if (dup < 0) return nullptr;
    FILE* f = fdopen(dup, mode);
    if (!f) close(dup);
    return f;
  };
  outFd = fcntl(options.outFd, F_DUPFD_CLOEXEC, 3);
  inFile = openStream(inFd, "r");
  outFile = openStream(outFd, "w");
  if (!inFile || !outFile) {
    Close();
    throw std::runtime_error("cannot open the terminal");
  }
  use_tioctl(TRUE);
  screen = newterm(nullptr, outFile, inFile);
  if (!screen) {
    const char* term = std::getenv("TERM");
    Close();
    if (!term || !*term) {
      throw std::runtime_error("TERM is not set; set it to the type of your terminal");
    }
    throw std::runtime_error(std::string("the terminal type \"") + term +
                             "\" is not known; set TERM to the type of your terminal");
  }
  set_term(screen);
  active = true;
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);

  caps.sound = false;
  caps.colour = has_colors();
  if (caps.colour) {
    start_color();
    caps.colour = COLORS >= 8;
  }
  caps.colours = caps.colour && COLORS >= 16 ? 16 : 8;
  // The terminal reports mouse events when its description says so; the
  // Linux console's entry names a mouse that only its own mouse server
  // provides, not the tracking sequences used here.
  const char* kmous = tigetstr(const_cast<char*>("kmous"));
  const char* term = termname();
  caps.mouse = kmous && kmous != reinterpret_cast<char*>(-1) && *kmous &&
               !(term && std::strncmp(term, "linux", 5) == 0);
  for (int c = 0; c < 256; ++c) glyphs[c] = GlyphFor(static_cast<uint8_t>(c), utf8);
  ComputeStyles();

  // The bytes that put the terminal back after a crash.
  std::string reset = kMouseOff;
  for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
    const char* s = tigetstr(const_cast<char*>(cap));
    if (s && s != reinterpret_cast<char*>(-1)) reset += s;
  }
  g_resetLen = std::min(reset.size(), sizeof g_resetBytes);
  std::memcpy(g_resetBytes, reset.data(), g_resetLen);
  g_resetModes = savedModes;
  g_resetHaveModes = haveModes;
  g_resetInFd = inFd;
  g_resetOutFd = outFd;

  static bool atExitSet = false;
  if (!atExitSet) {
    atExitSet = true;
    std::atexit(RestoreAtExit);
  }
  g_active = this;

  Resize();
  if (caps.mouse) MouseTracking(true);
}

void TerminalConsole::Impl::Close() {
  if (active) {
    active = false;
    set_term(screen);
    if (caps.mouse) MouseTracking(false);
    curs_set(1);
    endwin();
  }
  if (screen) {
    delscreen(screen);
    screen = nullptr;
  }
  if (haveModes) tcsetattr(options.inFd, TCSADRAIN, &savedModes);
  if (inFile) fclose(inFile);
  if (outFile) fclose(outFile);
  inFile = outFile = nullptr;
  g_resetOutFd = -1;
  if (outFd >= 0) close(outFd);
  outFd = -1;
  if (sigRead >= 0) {
    for (int s : kHandledSignals) sigaction(s, &oldActions[s], nullptr);
    for (int s : kCrashSignals) sigaction(s, &oldActions[s], nullptr);
    int w = g_sigWrite;
    g_sigWrite = -1;
    close(w);
    close(sigRead);
    sigRead = -1;
  }
  if (g_active == this) g_active = nullptr;
}

void TerminalConsole::Impl::ComputeStyles() {
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 15;
    const int bg = (a >> 4) & 7;
    attr_t at = (a & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    // Pair fg + bg * colours: the 128 (or 64) pairs fit even a terminal with
    // only 64 pairs, pair 0 being made black on black below.
    if (caps.colour && caps.colours == 16) {
      pair = static_cast<short>(fg + bg * 16);
    } else if (caps.colour) {
      pair = static_cast<short>((fg & 7) + bg * 8);
      if (fg & 8) at |= A_BOLD;  // bright foregrounds as bold
    } else {
      // Monochrome: bright as bold, a light background as reverse video.
      if (fg & 8) at |= A_BOLD;
      if (bg == 7 || (bg != 0 && fg == 0)) at |= A_REVERSE;
    }
    cellAttrs[a] = at;
    cellPairs[a] = pair;
  }
  if (!caps.colour) return;
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  const int n = caps.colours;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < n; ++fg) {
      if (fg == 0 && bg == 0) continue;
      init_pair(static_cast<short>(fg + bg * n),
                static_cast<short>(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
    }
  }
}

void TerminalConsole::Impl::WriteOut(const char* data, size_t n) {
  while (n > 0 && outFd >= 0) {
    ssize_t w = write(outFd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone; nothing more to give back
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

void TerminalConsole::Impl::MouseTracking(bool on) {
  fflush(outFile);
  if (on) {
    WriteOut(kMouseOn, sizeof kMouseOn - 1);
  } else {
    WriteOut(kMouseOff, sizeof kMouseOff - 1);
  }
}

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
  if (caps.mouse) MouseTracking(false);
  curs_set(1);
  cursorMode = -1;
  endwin();
  if (haveModes) tcsetattr(options.inFd, TCSADRAIN, &savedModes);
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
  reset_prog_mode();
  raw();
  noecho();
  nonl();
  deadlineStale = true;
  Resize();
  if (caps.mouse) MouseTracking(true);
}

void TerminalConsole::Impl::Resize() {
  winsize ws{};
  if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  clearok(curscr, TRUE);
  DrawAll();
}

// --- Input -----------------------------------------------------------------

void TerminalConsole::Impl::Deliver() {
  auto& out = decoder.Out();
  for (const DecodedInput& in : out) {
    if (queue.size() >= kMaxQueued) break;
    if (in.IsMouse()) {
      if (in.code == key::RightButton) ++rightPresses;
      const bool movement = in.code >= key::MouseUp && in.code <= key::MouseRight;
      if (movement && mouseQueued >= kMaxMouseQueued) continue;
      ++mouseQueued;
    }
    queue.push_back(in);
  }
  out.clear();
  switch (decoder.TakeControl()) {
    case InputDecoder::Control::Interrupt:
      if (!terminateSignal) terminateSignal = SIGINT;
      break;
    case InputDecoder::Control::Suspend:
      suspendWanted = true;
      break;
    case InputDecoder::Control::None:
      break;
  }
}

void TerminalConsole::Impl::ReadInput() {
  char buf[4096];
  ssize_t n = read(options.inFd, buf, sizeof buf);
  if (n > 0) {
    decoder.Feed(std::string_view(buf, static_cast<size_t>(n)));
    escDeadline = Clock::now() + kEscapeWait;
    Deliver();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal has gone away (hang-up): end as for SIGHUP.
    if (!terminateSignal) terminateSignal = SIGHUP;
  }
}

void TerminalConsole::Impl::Pump(Clock::time_point until, bool untilInput) {
  bool first = true;
  for (;;) {
    ActOnSignals();
    auto now = Clock::now();
    if (decoder.Pending() && now >= escDeadline) {
      decoder.Feed({}, true);
      Deliver();
    }
    if (untilInput && !queue.empty()) return;
    if (!first && now >= until) return;
    first = false;

    auto wake = until;
    if (decoder.Pending()) wake = std::min(wake, escDeadline);
    timespec ts{};
    timespec* timeout = nullptr;
    if (wake != Clock::time_point::max()) {
      auto left = std::max(wake - now, Clock::duration::zero());
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      timeout = &ts;
    }
    pollfd fds[2] = {{options.inFd, POLLIN, 0}, {sigRead, POLLIN, 0}};
    int r = ppoll(fds, 2, timeout, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      // The terminal cannot be waited on any more: end as for a hang-up
      // rather than spin.
      if (!terminateSignal) terminateSignal = SIGHUP;
      continue;
    }
    if (fds[1].revents & POLLIN) TakeSignalBytes();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    if (fds[0].revents & POLLNVAL) {
      if (!terminateSignal) terminateSignal = SIGHUP;
    }
  }
}

// --- Output ----------------------------------------------------------------

void TerminalConsole::Impl::DrawRow(int row) {
  if (tooSmall || !haveShown) return;
  cchar_t cells[kScreenCols + 1];
  for (int col = 1; col <= kScreenCols; ++col) {
    const Cell& c = shown.At(col, row);
    const TerminalGlyph& g = glyphs[c.ch];
    wchar_t text[2] = {g.ch, 0};
    attr_t at = cellAttrs[c.attr] | (g.acs ? A_ALTCHARSET : A_NORMAL);
    setcchar(&cells[col - 1], text, at, cellPairs[c.attr], nullptr);
  }
  std::memset(&cells[kScreenCols], 0, sizeof(cchar_t));
  mvadd_wchnstr(originRow + row - 1, originCol, cells, kScreenCols);
}

void TerminalConsole::Impl::DrawAll() {
  if (!active) return;
  tooSmall = LINES < kScreenRows || COLS < kScreenCols;
  originRow = tooSmall ? 0 : (LINES - kScreenRows) / 2;
  originCol = tooSmall ? 0 : (COLS - kScreenCols) / 2;
  bkgdset(' ' | A_NORMAL);
  attrset(A_NORMAL);
  erase();
  if (tooSmall) {
    // Light grey on black, whatever the default pair is.
    attr_set(cellAttrs[0x07], cellPairs[0x07], nullptr);
    // The notice, wrapped to the width there is.
    std::string text = kTooSmall;
    int width = std::max(COLS, 1);
    int row = 0;
    for (size_t at = 0; at < text.size() && row < LINES; at += static_cast<size_t>(width)) {
      mvaddnstr(row++, 0, text.c_str() + at, width);
    }
    attrset(A_NORMAL);
  } else {
    for (int r = 1; r <= kScreenRows; ++r) DrawRow(r);
  }
  PlaceCursor();
  refresh();
}

void TerminalConsole::Impl::PlaceCursor() {
  const CursorState& cur = shown.Cursor();
  const bool visible = haveShown && !tooSmall && cur.visible;
  if (visible) {
    int col = std::clamp(cur.col, 1, kScreenCols);
    int row = std::clamp(cur.row, 1, kScreenRows);
    move(originRow + row - 1, originCol + col - 1);
  }
  // A hidden cursor is left wherever drawing ends: no moves for it.
  leaveok(stdscr, visible ? FALSE : TRUE);
  int mode = visible ? 1 : 0;
  if (mode != cursorMode) {
    curs_set(mode);
    cursorMode = mode;
  }
}

// --- The console -----------------------------------------------------------

TerminalConsole::TerminalConsole(TerminalOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  impl_->Open();
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::Restore() {
  if (impl_) impl_->Close();
}

Capabilities TerminalConsole::Caps() const { return impl_->caps; }

void TerminalConsole::Present(const TextScreen& screen, uint32_t damagedRows) {
  Impl& m = *impl_;
  if (!m.active) return;
  m.Pump(Clock::now(), false);  // a resize or a signal is acted on first
  if (!m.haveShown) {
    damagedRows = (1u << kScreenRows) - 1;
    m.haveShown = true;
  }
  for (int r = 1; r <= kScreenRows; ++r) {
    if (!(damagedRows & (1u << (r - 1)))) continue;
    for (int c = 1; c <= kScreenCols; ++c) m.shown.Set(c, r, screen.At(c, r));
    m.DrawRow(r);
  }
  m.shown.SetCursor(screen.Cursor());
  m.PlaceCursor();
  refresh();
}

bool TerminalConsole::KeyWaiting() {
  Impl& m = *impl_;
  if (!m.active) return false;
  m.Pump(Clock::now(), false);
  return m.KeyQueued();
}

InputEvent TerminalConsole::ReadInput() {
  Impl& m = *impl_;
  if (!m.active) return {key::Esc, InputSource::Character};
  while (m.queue.empty()) {
    m.Pump(Clock::time_point::max(), true);
    m.deadlineStale = true;
  }
  Impl::Queued q = m.queue.front();
  m.queue.pop_front();
  if (q.IsMouse() && m.mouseQueued > 0) --m.mouseQueued;
  return q;
}

int TerminalConsole::RightPresses() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now(), false);
  return m.rightPresses;
}

void TerminalConsole::ClearTypeAhead() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now(), false);
  m.queue.clear();
  m.mouseQueued = 0;
}

void TerminalConsole::ResetMouse() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now(), false);
  m.rightPresses = 0;
  std::erase_if(m.queue, [](const Impl::Queued& q) { return q.IsMouse(); });
  m.mouseQueued = 0;
}

void TerminalConsole::Delay(int ms) {
  Impl& m = *impl_;
  if (!m.active) return;
  if (ms <= 0) {
    m.Pump(Clock::now(), false);
    return;
  }
  auto now = Clock::now();
  if (m.deadlineStale || m.deadline + kDeadlineSlack < now) m.deadline = now;
  m.deadlineStale = false;
  m.deadline += std::chrono::milliseconds(ms);
  m.Pump(m.deadline, false);
}

int64_t TerminalConsole::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
}

void TerminalConsole::Tone(int) {
  // No audio device: tones are silent; their length is kept by the delays
  // that the caller makes.
}

void TerminalConsole::Bell() {
  if (impl_->active) beep();
}

void TerminalConsole::RunCommand(const std::string& commandLine, const std::string& workDir,
                                 const CommandOutput& output) {
  Impl& m = *impl_;
  if (m.options.noCommands) return;
  if (!m.active) {
    RunHostCommand(commandLine, workDir, output);
    return;
  }
  // The terminal stays as it is; a signal that ends the player also ends the
  // command, everything else waits until it is over.
  CommandStop stop;
  stop.wakeFd = m.sigRead;
  stop.shouldStop = [&m] {
    m.TakeSignalBytes();
    return m.terminateSignal != 0;
  };
  RunHostCommand(commandLine, workDir, output, stop);
  m.deadlineStale = true;
  m.Pump(Clock::now(), false);
}

bool StdoutIsTerminal() { return isatty(1) == 1; }

}  // namespace quill
