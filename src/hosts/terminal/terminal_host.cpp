#include "hosts/terminal/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "hosts/audio/speaker.h"
#include "hosts/common/process.h"
#include "hosts/terminal/terminal_impl.h"

namespace quill {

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
  m.Pump(Clock::now());  // a resize or a signal is acted on first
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
  m.Pump(Clock::now());
  return m.KeyQueued();
}

InputEvent TerminalConsole::ReadInput() {
  Impl& m = *impl_;
  if (!m.active) return {key::Esc, InputSource::Character};
  if (m.options.speaker) m.options.speaker->Open();
  while (m.typeAhead.Empty()) {
    m.Pump(Clock::time_point::max(), Impl::Until::Input);
    m.delays.MakeStale();
  }
  return m.typeAhead.Pop();
}

void TerminalConsole::Checkpoint() {
  Impl& m = *impl_;
  if (!m.active) return;
  const auto now = Clock::now();
  if (!term::g_signalSeen && now < m.nextLook) return;
  term::g_signalSeen = 0;
  m.nextLook = now + term::kCheckpointLook;
  m.Pump(now);  // Ctrl-C typed or an ending signal ends the run here
}

int TerminalConsole::RightPresses() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now());
  return m.typeAhead.RightPresses();
}

void TerminalConsole::ClearTypeAhead() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now());
  m.typeAhead.Clear();
}

void TerminalConsole::DiscardTypeAhead() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now());
  m.typeAhead.DropAll();
}

void TerminalConsole::ResetMouse() {
  Impl& m = *impl_;
  if (m.active) m.Pump(Clock::now());
  m.typeAhead.ResetMouse();
}

void TerminalConsole::Delay(int ms) {
  Impl& m = *impl_;
  if (!m.active) return;
  // The speaker opens when the lesson first waits, off the way to the
  // first screen.
  if (m.options.speaker) m.options.speaker->Open();
  if (ms <= 0) {
    m.Pump(Clock::now());
    return;
  }
  m.Pump(m.delays.Next(ms));
}

int TerminalConsole::DelaySteps(int stepMs, int steps) {
  Impl& m = *impl_;
  if (!m.active) return steps;
  if (m.options.speaker) m.options.speaker->Open();
  // Asleep until the wait's end or input that ends it.
  return m.delays.StepsOf(m, stepMs, steps);
}

int64_t TerminalConsole::NowMs() {
  using namespace std::chrono;
  // The lesson's clock: it stands still while the lesson is held.
  return duration_cast<milliseconds>(Clock::now().time_since_epoch() - impl_->held).count();
}

void TerminalConsole::Tone(int hz) {
  Impl& m = *impl_;
  m.toneHz = hz;
  if (!m.active || !m.options.speaker) return;
  m.options.speaker->Tone(hz, m.delays.Moment());
}

void TerminalConsole::Bell() {
  Impl& m = *impl_;
  if (!m.active) return;
  m.WriteOut(m.ti.bel);
  // The terminal rings it; a recording gets the window host's bell tone,
  // unless a tone sounds (as in the window).
  if (m.options.speaker && m.toneHz == 0) m.options.speaker->Bell(m.delays.Moment(), false);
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
  // group; Ctrl-Z (or SIGTSTP) suspends the player and the command together,
  // and both go on, the screen redrawn, when the player is continued; other
  // keys become type-ahead.
  CommandStop stop;
  stop.wakeFds = {m.sigRead, m.inFd};
  stop.shouldStop = [&m] {
    m.TakeSignalBytes();
    pollfd in{m.inFd, POLLIN, 0};
    if (poll(&in, 1, 0) > 0) m.ReadInput();
    return m.terminateSignal != 0;
  };
  stop.shouldSuspend = [&m] { return m.suspendWanted; };
  stop.suspend = [&m] {
    m.suspendWanted = false;
    m.Suspend();
  };
  RunHostCommand(commandLine, workDir, output, stop);
  m.delays.MakeStale();
  // The command may have found the terminal and changed it.
  m.PutBackModes();
  m.Pump(Clock::now());
}

bool StdoutIsTerminal() { return isatty(1) == 1; }

}  // namespace quill
