// Reading the keyboard and the mouse into the type-ahead, waiting for input
// or a deadline, and writing frames to the terminal.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_impl.h"

namespace quill {
namespace {

constexpr const char* kTooSmall = "Please enlarge the terminal to at least 80 x 25.";
// How long the rest of an escape sequence may take before a lone ESC counts
// as the Esc key.
constexpr auto kEscapeWait = std::chrono::milliseconds(25);

}  // namespace

// --- Input -----------------------------------------------------------------

void TerminalConsole::Impl::Deliver() {
  auto& decoded = decoder.Out();
  for (DecodedInput in : decoded) {
    if (in.col > 0) {
      // The terminal's cell to the lesson's: the screen stands centred.
      const int c = in.col - (tooSmall ? 0 : (cols - kScreenCols) / 2);
      const int r = in.row - (tooSmall ? 0 : (lines - kScreenRows) / 2);
      const bool on = c >= 1 && c <= kScreenCols && r >= 1 && r <= kScreenRows;
      in.col = static_cast<int16_t>(on ? c : 0);
      in.row = static_cast<int16_t>(on ? r : 0);
    }
    typeAhead.Push(in);
  }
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
    // What one read brings arrived together (see TypeAhead).
    typeAhead.BeginBurst();
    decoder.Feed(std::string_view(buf, static_cast<size_t>(n)));
    escDeadline = Clock::now() + kEscapeWait;
    Deliver();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal has gone away (hang-up): end as for SIGHUP.
    if (!terminateSignal) terminateSignal = SIGHUP;
  }
}

void TerminalConsole::Impl::Pump(Clock::time_point until, Until what) {
  bool first = true;
  for (;;) {
    ActOnSignals();
    HoldWhileTooSmall(until);
    auto now = Clock::now();
    if (decoder.Pending() && now >= escDeadline) {
      decoder.Feed({}, true);
      Deliver();
    }
    if (what == Until::Input && !typeAhead.Empty()) return;
    if (what == Until::WaitEnding && WaitEndingQueued()) return;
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
    WriteOut(term::kMouseOn, sizeof term::kMouseOn - 1);
  } else {
    WriteOut(term::kMouseOff, sizeof term::kMouseOff - 1);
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
}  // namespace quill
