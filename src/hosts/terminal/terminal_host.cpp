#include "hosts/terminal/terminal_host.h"
#include "toolkit/toolkit.h"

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
#include <stdexcept>
#include <string>

#include "hosts/audio/speaker.h"
#include "hosts/common/process.h"
#include "hosts/common/type_ahead.h"
#include "hosts/terminal/glyphs.h"
#include "hosts/terminal/input_decoder.h"
#include "hosts/terminal/screen_encoder.h"
#include "hosts/terminal/terminfo.h"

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

// DOS colour numbers (blue = 1, red = 4) to terminal colour numbers (the
// ANSI order: red = 1, blue = 4).
constexpr int8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Asks the terminal to make its window this size (honoured by many terminal
// emulators, ignored by the rest); terminfo has no capability for it.
std::string ResizeRequest(int rows, int cols) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}
// How long a resize request is given to take effect before the notice shows.
constexpr auto kResizeWait = std::chrono::milliseconds(150);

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

  int inFd = -1;        // the keyboard: options.inFd, or the terminal opened for it
  int ownInFd = -1;     // that descriptor when we opened it
  int outFd = -1;       // our own duplicate of options.outFd
  bool haveTermInfo = false;
  TermInfo ti;
  termios savedModes{};
  termios playModes{};
  bool haveModes = false;
  int sigRead = -1;
  struct sigaction oldActions[NSIG]{};

  bool utf8 = false;
  Capabilities caps{};
  TerminalGlyph glyphs[256];
  char acsMap[128]{};  // line-drawing key -> the byte this terminal wants
  Pen pens[256];
  std::unique_ptr<ScreenEncoder> encoder;
  std::string out;  // one frame's bytes, written at once

  InputDecoder decoder{true};
  Clock::time_point escDeadline{};
  TypeAhead typeAhead;

  // What the screen should show, kept for redraws after a resize or a
  // suspension, and the same in terminal cells.
  TextScreen shown;
  TermCell frame[kScreenRows * kScreenCols];
  bool haveShown = false;
  int lines = kScreenRows;
  int cols = kScreenCols;
  bool tooSmall = false;
  bool resizeAsked = false;
  // Time the lesson spent held behind the notice: the lesson's clock stops.
  Clock::duration held{};

  // The deadlines the lesson's delays keep; stale after a wait for a key, a
  // command, a suspension.
  DelayClock delays;

  // Signals seen and not yet acted on.
  int terminateSignal = 0;
  bool suspendWanted = false;
  bool continued = false;
  bool resized = false;

  void Open();
  void Close() override;
  void OpenInput();
  void ComputeStyles();
  TermCell CellFor(const Cell& c) const;
  void WriteOut(const char* data, size_t n);
  void WriteOut(const std::string& s) { WriteOut(s.data(), s.size()); }
  void MouseTracking(bool on);
  // The bytes that set up the terminal for playing, and those that give it
  // back to the shell.
  std::string EnterBytes() const;
  std::string LeaveBytes() const;
  void PutBackModes();

  void TakeSignalBytes();
  void ActOnSignals();
  void Suspend();
  void TakeBack();
  void Resize();
  void HoldWhileTooSmall(Clock::time_point& until);

  void ReadInput();
  void Deliver();
  // Reads input and acts on signals until `until`; returns early once
  // anything is queued when `untilInput` is set.
  void Pump(Clock::time_point until, bool untilInput);

  void DrawAll();
  void DrawFrame();
  bool KeyQueued() const { return typeAhead.KeyWaiting(); }
};

// --- Taking over and giving back -------------------------------------------

void TerminalConsole::Impl::OpenInput() {
  inFd = options.inFd;
  if (isatty(inFd)) return;
  // Standard input is a file or a pipe: the keyboard is the terminal's.
  int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && isatty(options.outFd)) {
    // No controlling terminal: the one the screen goes to.
    if (const char* name = ttyname(options.outFd)) fd = open(name, O_RDWR | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) {
    throw std::runtime_error(
        "standard input is not a terminal and there is no terminal to read the keyboard from; "
        "use --headless to play without one");
  }
  ownInFd = inFd = fd;
}

void TerminalConsole::Impl::Open() {
  // The handlers and the terminal description are the process's: one
  // console at a time.
  if (g_active) throw std::runtime_error("another terminal console is still open");
  // Only the character set matters here (UTF-8 or not, character widths).
  std::setlocale(LC_CTYPE, "");
  utf8 = LocaleIsUtf8();
  decoder = InputDecoder(utf8);

  OpenInput();
  outFd = options.outFd >= 0 ? fcntl(options.outFd, F_DUPFD_CLOEXEC, 3) : -1;
  if (outFd < 0) {
    Close();
    throw std::runtime_error("cannot open the terminal");
  }
  try {
    ti = LoadTermInfo(outFd);
  } catch (...) {
    Close();
    throw;
  }
  haveTermInfo = true;

  if (tcgetattr(inFd, &savedModes) == 0) haveModes = true;
  // Raw input without echo, CR kept as CR, eight bits; no newline
  // translation on output, since a line feed is a cursor movement here.
  playModes = savedModes;
  playModes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP);
  playModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  playModes.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL | ONLRET);
  playModes.c_cflag = (playModes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  playModes.c_cc[VMIN] = 1;
  playModes.c_cc[VTIME] = 0;

  int sp[2];
  if (pipe2(sp, O_CLOEXEC | O_NONBLOCK) != 0) {
    Close();
    throw std::runtime_error("cannot create a pipe");
  }
  sigRead = sp[0];
  g_sigWrite = sp[1];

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

  caps.sound = options.speaker && options.speaker->Audible();
  caps.colour = ti.colors >= 8 && !ti.setaf.empty() && !ti.setab.empty();
  caps.colours = caps.colour && ti.colors >= 16 ? 16 : 8;
  // The terminal reports mouse events when its description says so; the
  // Linux console's entry names a mouse that only its own mouse server
  // provides, not the tracking sequences used here.
  caps.mouse = !ti.kmous.empty() && ti.name.compare(0, 5, "linux") != 0;
  for (int c = 0; c < 256; ++c) glyphs[c] = GlyphFor(static_cast<uint8_t>(c), utf8);
  if (!ti.smacs.empty()) {
    for (size_t i = 0; i + 1 < ti.acsc.size(); i += 2) {
      const unsigned char k = static_cast<unsigned char>(ti.acsc[i]);
      if (k < 128) acsMap[k] = ti.acsc[i + 1];
    }
  }
  ComputeStyles();
  encoder = std::make_unique<ScreenEncoder>(ti, utf8);

  // The bytes that put the terminal back after a crash.
  std::string reset = kMouseOff + ti.sgr0 + ti.cnorm + ti.rmcup;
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
  active = true;

  if (haveModes) tcsetattr(inFd, TCSADRAIN, &playModes);
  WriteOut(EnterBytes());
  Resize();
}

std::string TerminalConsole::Impl::EnterBytes() const {
  std::string s = ti.smcup + ti.enacs;
  if (ti.am) s += ti.smam;
  s += ti.rmkx;
  if (caps.mouse) s += kMouseOn;
  return s;
}

std::string TerminalConsole::Impl::LeaveBytes() const {
  std::string s;
  if (caps.mouse) s += kMouseOff;
  AppendMergingSgr(ti.sgr0, s);
  if (!ti.rmacs.empty() && ti.sgr0.find(ti.rmacs) == std::string::npos) s += ti.rmacs;
  // The shell's prompt goes below the last row on a terminal without an
  // alternate screen.
  s += TermInfo::Param(ti.cup, lines - 1, 0);
  s += ti.cnorm;
  if (ti.am) s += ti.smam;
  s += ti.rmkx;
  s += ti.rmcup;
  return s;
}

void TerminalConsole::Impl::Close() {
  if (active) {
    active = false;
    WriteOut(LeaveBytes());
  }
  if (options.speaker) options.speaker->Stop();
  if (haveModes) tcsetattr(inFd, TCSADRAIN, &savedModes);
  haveModes = false;
  g_resetOutFd = -1;
  if (outFd >= 0) close(outFd);
  outFd = -1;
  if (ownInFd >= 0) close(ownInFd);
  ownInFd = -1;
  if (haveTermInfo) FreeTermInfo();
  haveTermInfo = false;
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
  const bool hasBold = !ti.bold.empty();
  for (int a = 0; a < 256; ++a) {
    const CellLook look = LookOf(static_cast<uint8_t>(a), options.blink);
    const int fg = look.fg;
    // Bright backgrounds (--blink bright) need the 16 colours.
    const int bg = caps.colour && caps.colours == 16 ? look.bg : look.bg & 7;
    Pen p;
    if (look.blinks) p.flags |= ti.blink.empty() ? 0 : Pen::kBlink;
    if (caps.colour && caps.colours == 16) {
      p.fg = static_cast<int8_t>(kAnsiColour[fg & 7] + (fg & 8));
      p.bg = static_cast<int8_t>(kAnsiColour[bg & 7] + (bg & 8));
    } else if (caps.colour) {
      p.fg = kAnsiColour[fg & 7];
      p.bg = kAnsiColour[bg];
      if ((fg & 8) && hasBold) p.flags |= Pen::kBold;  // bright foregrounds as bold
    } else {
      // Monochrome: bright as bold, a light background as reverse video.
      if ((fg & 8) && hasBold) p.flags |= Pen::kBold;
      if ((bg == 7 || (bg != 0 && fg == 0)) && !ti.rev.empty()) p.flags |= Pen::kReverse;
    }
    pens[a] = p;
  }
}

TermCell TerminalConsole::Impl::CellFor(const Cell& c) const {
  const TerminalGlyph& g = glyphs[c.ch];
  TermCell t{static_cast<char32_t>(g.ch), pens[c.attr]};
  if (g.acs) {
    const char k = acsMap[static_cast<unsigned char>(g.ch) & 127];
    if (k) {
      t.ch = static_cast<unsigned char>(k);
      t.pen.flags |= Pen::kAcs;
    } else {
      t.ch = static_cast<unsigned char>(AsciiFallback(c.ch));
    }
  }
  return t;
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
  if (on) {
    WriteOut(kMouseOn, sizeof kMouseOn - 1);
  } else {
    WriteOut(kMouseOff, sizeof kMouseOff - 1);
  }
}

void TerminalConsole::Impl::PutBackModes() {
  // Whatever another program did to the terminal (its modes, autowrap, the
  // keypad, the cursor, colours, the mouse, the alternate screen), the
  // player's are set again and the screen is drawn whole.
  if (!active) return;
  if (haveModes) tcsetattr(inFd, TCSADRAIN, &playModes);
  WriteOut(EnterBytes());
  Resize();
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

// --- Input -----------------------------------------------------------------

void TerminalConsole::Impl::Deliver() {
  auto& decoded = decoder.Out();
  for (const DecodedInput& in : decoded) typeAhead.Push(in);
  decoded.clear();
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
  ssize_t n = read(inFd, buf, sizeof buf);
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
    HoldWhileTooSmall(until);
    auto now = Clock::now();
    if (decoder.Pending() && now >= escDeadline) {
      decoder.Feed({}, true);
      Deliver();
    }
    if (untilInput && !typeAhead.Empty()) return;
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
    pollfd fds[2] = {{inFd, POLLIN, 0}, {sigRead, POLLIN, 0}};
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

void TerminalConsole::Impl::DrawFrame() {
  const CursorState& cur = shown.Cursor();
  const bool visible = haveShown && cur.visible;
  out.clear();
  encoder->Frame(frame, visible, std::clamp(cur.row, 1, kScreenRows) - 1,
                 std::clamp(cur.col, 1, kScreenCols) - 1, out);
  WriteOut(out);
}

void TerminalConsole::Impl::DrawAll() {
  if (!active) return;
  out.clear();
  if (tooSmall) {
    // The notice, wrapped to the width there is, light grey on black.
    std::vector<std::string> rows;
    const std::string text = kTooSmall;
    const size_t width = static_cast<size_t>(std::max(cols, 1));
    for (size_t at = 0; at < text.size(); at += width) rows.push_back(text.substr(at, width));
    encoder->Notice(rows, pens[0x07], out);
    WriteOut(out);
    return;
  }
  DrawFrame();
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
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell& cell = screen.At(c, r);
      m.shown.Set(c, r, cell);
      m.frame[(r - 1) * kScreenCols + (c - 1)] = m.CellFor(cell);
    }
  }
  m.shown.SetCursor(screen.Cursor());
  m.DrawFrame();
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
  if (m.options.speaker) m.options.speaker->Open();
  while (m.typeAhead.Empty()) {
    m.Pump(Clock::time_point::max(), true);
    m.delays.MakeStale();
  }
  return m.typeAhead.Pop();
}

int TerminalConsole::RightPresses() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now(), false);
  return m.typeAhead.RightPresses();
}

void TerminalConsole::ClearTypeAhead() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now(), false);
  m.typeAhead.Clear();
}

void TerminalConsole::ResetMouse() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now(), false);
  m.typeAhead.ResetMouse();
}

void TerminalConsole::Delay(int ms) {
  Impl& m = *impl_;
  if (!m.active) return;
  // The speaker opens when the lesson first waits, off the way to the
  // first screen.
  if (m.options.speaker) m.options.speaker->Open();
  if (ms <= 0) {
    m.Pump(Clock::now(), false);
    return;
  }
  m.Pump(m.delays.Next(ms), false);
}

int64_t TerminalConsole::NowMs() {
  using namespace std::chrono;
  // The lesson's clock: it stands still while the lesson is held.
  return duration_cast<milliseconds>(Clock::now().time_since_epoch() - impl_->held).count();
}

void TerminalConsole::Tone(int hz) {
  Impl& m = *impl_;
  if (!m.active || !m.options.speaker) return;
  m.options.speaker->Tone(hz, m.delays.Moment());
}

void TerminalConsole::Bell() {
  if (impl_->active) impl_->WriteOut(impl_->ti.bel);
}

void TerminalConsole::RunCommand(const std::string& commandLine, const std::string& workDir,
                                 const CommandOutput& output) {
  Impl& m = *impl_;
  if (m.options.noCommands) return;
  if (!m.active) {
    RunHostCommand(commandLine, workDir, output);
    return;
  }
  // The terminal stays as it is. The keyboard is read meanwhile, so Ctrl-C
  // (or a signal) that ends the player first ends the command's process
  // group; other keys become type-ahead.
  CommandStop stop;
  stop.wakeFds = {m.sigRead, m.options.inFd};
  stop.shouldStop = [&m] {
    m.TakeSignalBytes();
    pollfd in{m.options.inFd, POLLIN, 0};
    if (poll(&in, 1, 0) > 0) m.ReadInput();
    return m.terminateSignal != 0;
  };
  RunHostCommand(commandLine, workDir, output, stop);
  m.delays.MakeStale();
  // The command may have found the terminal and changed it.
  m.PutBackModes();
  m.Pump(Clock::now(), false);
}

bool StdoutIsTerminal() { return isatty(1) == 1; }

}  // namespace quill
