// The terminal console's inner state, shared by the files of the terminal
// host: taking over and giving back the terminal (terminal_session.cpp),
// acting on signals and resizes (terminal_signals.cpp), reading input and
// writing frames (terminal_io.cpp), and the console itself
// (terminal_host.cpp).
#pragma once

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <memory>
#include <string>

#include "hosts/common/type_ahead.h"
#include "hosts/terminal/glyphs.h"
#include "hosts/terminal/input_decoder.h"
#include "hosts/terminal/screen_encoder.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/terminfo.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace term {

using Clock = std::chrono::steady_clock;

// Set by the signal handler besides writing into the pipe, so that a
// checkpoint sees a signal without a system call.
extern volatile sig_atomic_t g_signalSeen;
// How often a checkpoint looks at the keyboard (for Ctrl-C) and the signals.
inline constexpr auto kCheckpointLook = std::chrono::milliseconds(10);

// Any-motion mouse tracking with SGR coordinates, and off again.
inline constexpr char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
inline constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l";

// The console that has the terminal, so that an exit() from anywhere still
// gives the terminal back.
struct Closable {
  virtual void Close() = 0;
 protected:
  ~Closable() = default;
};

}  // namespace term

using term::Clock;

struct TerminalConsole::Impl final : term::Closable {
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
  int toneHz = 0;  // the tone the lesson last started (0: none)

  // When a checkpoint next looks at the input and the signal pipe.
  Clock::time_point nextLook{};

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
  // What ends a Pump before its deadline: nothing, any input queued, or
  // input that ends a timed wait (a key, or a right press with the mouse).
  enum class Until { Deadline, Input, WaitEnding };
  // Reads input and acts on signals until `until`, or until `what` is there.
  void Pump(Clock::time_point until, Until what = Until::Deadline);
  bool WaitEndingQueued() const {
    return KeyQueued() || (caps.mouse && typeAhead.RightPresses() > 0);
  }

  void DrawAll();
  void DrawFrame();
  bool KeyQueued() const { return typeAhead.KeyWaiting(); }
};

}  // namespace quill
