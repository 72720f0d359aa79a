// Taking over the terminal and giving it back: its modes, the signal
// handlers, the bytes that set it up for playing and put it back after.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "hosts/audio/speaker.h"
#include "hosts/terminal/terminal_impl.h"

namespace quill {
namespace {

using term::Closable;
using term::kMouseOff;
using term::kMouseOn;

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

}  // namespace

namespace term {
volatile sig_atomic_t g_signalSeen = 0;
}  // namespace term

namespace {

extern "C" void OnSignal(int sig) {
  int saved = errno;
  term::g_signalSeen = 1;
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

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  if (!cs) return false;
  std::string s = cs;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s == "UTF-8" || s == "UTF8";
}

Closable* g_active = nullptr;

void RestoreAtExit() {
  if (g_active) g_active->Close();
}


}  // namespace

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
  caps.mouse = options.mouse && !ti.kmous.empty() && ti.name.compare(0, 5, "linux") != 0;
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
  std::string reset = kMouseOff + ti.sgr0 + (ti.rmcup.empty() ? ti.clear : std::string()) + ti.cnorm + ti.rmcup;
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
  // A terminal without an alternate screen keeps what was drawn: it is
  // cleared, however the player ends (a normal end, Ctrl-C, a signal, a
  // suspension), and the shell's prompt goes to the last row.
  if (ti.rmcup.empty()) s += ti.clear;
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

void TerminalConsole::Impl::PutBackModes() {
  // Whatever another program did to the terminal (its modes, autowrap, the
  // keypad, the cursor, colours, the mouse, the alternate screen), the
  // player's are set again and the screen is drawn whole.
  if (!active) return;
  if (haveModes) tcsetattr(inFd, TCSADRAIN, &playModes);
  WriteOut(EnterBytes());
  Resize();
}

}  // namespace quill
