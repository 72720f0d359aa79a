/*
 * Wraps another console so that a session can be written down as it runs: the input as a key
 * script that can be replayed, and the screens as a plain-text transcript. Calls go on to inner_,
 * and what comes back is timed on lessonMs_, a clock that moves on by the delays asked for and by
 * the time spent waiting in ReadInput. WriteItem turns those moments into waits relative to
 * lastItemMs_, while Waiting starts a new time base at each wait other than a key wait. Both
 * outputs go through WriteAll and share error_, which Finish reports.
 */
#include "hosts/common/session_console.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "toolkit/cp437.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

struct Named {
  uint8_t code;
  std::string_view name;
};

// The named keys of the key script: the characters, then the extended keys.
constexpr std::array<Named, 5> kCharacterNames{{
    {key::Enter, "Enter"}, {key::Esc, "Esc"}, {key::Space, "Space"}, {key::Tab, "Tab"},
    {key::Backspace, "Backspace"}}};
constexpr std::array<Named, 20> kExtendedNames{{
    {key::Up, "Up"},     {key::Down, "Down"},     {key::Left, "Left"}, {key::Right, "Right"},
    {key::Home, "Home"}, {key::End, "End"},       {key::PgUp, "PgUp"}, {key::PgDn, "PgDn"},
    {key::Ins, "Ins"},   {key::Del, "Del"},       {key::F1, "F1"},     {key::F1 + 1, "F2"},
    {key::F1 + 2, "F3"}, {key::F1 + 3, "F4"},     {key::F1 + 4, "F5"}, {key::F1 + 5, "F6"},
    {key::F1 + 6, "F7"}, {key::F1 + 7, "F8"},     {key::F1 + 8, "F9"}, {key::F10, "F10"}}};
constexpr std::array<std::string_view, 6> kMouseItems{
    {"mouse up", "mouse down", "mouse left", "mouse right", "click right", "click left"}};

// An empty string means the table has no such code; ScriptItemOf tests for it to fall through to
// its other forms.
template <size_t N>
std::string NameOf(const std::array<Named, N>& table, uint8_t code) {
  for (const Named& n : table)
    if (n.code == code) return std::string(n.name);
  return "";
}

std::string Trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

}  // namespace

std::string ScriptItemOf(const InputEvent& event) {
  const uint8_t code = event.code;
  switch (event.source) {
    case InputSource::Character: {
      if (std::string name = NameOf(kCharacterNames, code); !name.empty()) return name;
      // Printable ASCII as typed; everything else by its code.
      if (code > 32 && code < 127) return std::string("type ") + static_cast<char>(code);
      return "code " + std::to_string(code);
    }
    case InputSource::Key: return NameOf(kExtendedNames, code);
    case InputSource::Mouse:
      // A left click with a cell carries its position, as in "click left 12 5"; without one it
      // falls to the bare name below.
      if (code == key::LeftButton && event.col > 0)
        return "click left " + std::to_string(event.col) + " " + std::to_string(event.row);
      // The code is used as an index from key::MouseUp, so kMouseItems must keep the order of the
      // key codes.
      if (code >= key::MouseUp && code <= key::LeftButton) return std::string(kMouseItems[code - key::MouseUp]);
      return "";
  }
  return "";
}

std::string WhatYouCanDo(const WaitInfo& info) {
  auto list = [&info](std::string_view lead, std::string_view litMark) {
    std::string out(lead);
    for (size_t i = 0; i < info.choices.size(); ++i) {
      out += i == 0 ? " " : ", ";
      out += Cp437ToUtf8(Trimmed(info.choices[i]));
      if (static_cast<int>(i) == info.lit) out += litMark;
    }
    return out;
  };
  switch (info.kind) {
    case WaitKind::PauseBar: return list("Buttons:", " (lit)");
    case WaitKind::Menu: return list("Menu:", " (highlighted)");
    case WaitKind::List: return list("List:", " (highlighted)");
    case WaitKind::Marker: return list("Choose one:", " (lit)");
    case WaitKind::Hint: return "Read, then press Enter or Esc to close the window.";
    case WaitKind::Line: return "Type your answer and press Enter.";
    // Key choices carry no lit mark, hence the empty string.
    case WaitKind::Key: return info.choices.empty() ? "Press a key to go on." : list("Keys:", "");
  }
  return "";
}

std::string ScreenTextOf(const TextScreen& screen) {
  std::string out;
  bool blankBefore = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string bytes;
    for (int col = 1; col <= kScreenCols; ++col) {
      const uint8_t ch = screen.At(col, row).ch;
      // Blanks, the empty cell and the no-break space are all white space.
      bytes += ch == 0 || ch == 255 ? ' ' : static_cast<char>(ch);
    }
    // On a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    if (bytes.empty()) {
      // Blank rows at the top are dropped, a run of them between texts becomes one empty line, and
      // those at the bottom leave nothing.
      blankBefore = !out.empty();
      continue;
    }
    if (blankBefore) out += '\n';
    blankBefore = false;
    out += Cp437ToUtf8(bytes);
    out += '\n';
  }
  return out;
}

SessionConsole::~SessionConsole() { Finish(); }

void SessionConsole::RecordTo(int fd, const std::string& header) {
  recordFd_ = fd;
  WriteAll(recordFd_, header, error_);
}

void SessionConsole::TranscriptTo(int fd) {
  transcriptFd_ = fd;
  // Descriptor 2 is standard error: Finish leaves it open, and failed writes to it are not counted
  // as errors.
  ownTranscript_ = fd != 2;
}

// May be called again, as the destructor does: the descriptors are -1 by then, and error_ keeps
// the first failure, so the answer stays the same.
bool SessionConsole::Finish() {
  bool ok = error_ == 0;
  for (int* fd : {&recordFd_, &transcriptFd_}) {
    if (*fd < 0) continue;
    if (fd == &transcriptFd_ && !ownTranscript_) {
      *fd = -1;
      continue;
    }
    if (::close(*fd) != 0 && ok) {
      ok = false;
      error_ = errno;
    }
    *fd = -1;
  }
  if (!ok) errno = error_;
  return ok;
}

// The first failure sticks: once `error` is set nothing more is written. A negative descriptor
// counts as success, and a short write goes on from where it stopped.
bool SessionConsole::WriteAll(int fd, const std::string& text, int& error) {
  if (fd < 0 || error != 0) return error == 0;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SessionConsole::WriteItem(int64_t moment, const std::string& item) {
  if (recordFd_ < 0) return;
  // Time never runs backwards in the script: with the last item at 500, a moment of 750 gives
  // "wait 250" and one of 480 gives "wait 0".
  moment = std::max(moment, lastItemMs_);
  // Every item is timed, a wait of 0 included: the key goes into the
  // type-ahead at its moment, as it did in the session.
  std::string text = "wait " + std::to_string(moment - lastItemMs_) + "\n";
  text += item.empty() ? "# a key the key script cannot name" : item;
  text += '\n';
  lastItemMs_ = moment;
  WriteAll(recordFd_, text, error_);
}

// --- The console ------------------------------------------------------------

void SessionConsole::Present(const TextScreen& screen, uint32_t damagedRows) {
  inner_.Present(screen, damagedRows);
  if (transcriptFd_ >= 0) screen_ = screen;
}

bool SessionConsole::KeyWaiting() {
  const bool waiting = inner_.KeyWaiting();
  // Only the first sighting counts; later polls must not move the key's moment.
  if (waiting && !keySeenMs_) keySeenMs_ = lessonMs_;
  return waiting;
}

InputEvent SessionConsole::ReadInput() {
  const int64_t before = inner_.NowMs();
  const InputEvent event = inner_.ReadInput();
  // Time spent waiting is time on the replay's clock too: it jumps to the
  // key's moment.
  lessonMs_ += std::max<int64_t>(inner_.NowMs() - before, 0);
  int64_t moment = lessonMs_;
  if (!event.IsMouse()) {
    // A key seen at 300 but read at 500, after a delay, is written at 300, when it entered the
    // type-ahead.
    if (keySeenMs_) moment = *keySeenMs_;
    keySeenMs_.reset();
  }
  if (event.Is(key::RightButton) && unreadRight_ > 0) {
    --unreadRight_;  // written already, when its press was counted
  } else {
    WriteItem(moment, ScriptItemOf(event));
  }
  return event;
}

int SessionConsole::RightPresses() {
  const int presses = inner_.RightPresses();
  // A press counted is a click whose event may never be read (a reset of
  // the mouse drops it): it is written now.
  for (; seenRight_ < presses; ++seenRight_) {
    WriteItem(lessonMs_, "click right");
    ++unreadRight_;
  }
  return presses;
}

void SessionConsole::ClearTypeAhead() {
  inner_.ClearTypeAhead();
  // The noted moment belonged to a key that is now gone; kept, it would be given to the next one.
  keySeenMs_.reset();
  unreadRight_ = 0;
}

void SessionConsole::ResetMouse() {
  inner_.ResetMouse();
  seenRight_ = 0;
  unreadRight_ = 0;
}

void SessionConsole::Delay(int ms) {
  inner_.Delay(ms);
  // The clock takes the delay asked for, not the time measured.
  lessonMs_ += std::max(ms, 0);
}

void SessionConsole::Waiting(const WaitInfo& info) {
  inner_.Waiting(info);
  if (info.kind != WaitKind::Key && recordFd_ >= 0) {
    // The replay takes its snapshot when it reaches the same wait, and times
    // the keys after it from there.
    ++waits_;
    WriteAll(recordFd_, "choose snap wait " + std::to_string(waits_) + "\n", error_);
    // A key typed ahead of this wait has an earlier moment, which WriteItem raises to this one,
    // giving "wait 0".
    lastItemMs_ = lessonMs_;
  }
  if (transcriptFd_ >= 0) WriteTranscript(info);
}

void SessionConsole::WriteTranscript(const WaitInfo& info) {
  // Line input is told of at every key typed; the transcript says it once.
  const bool line = info.kind == WaitKind::Line;
  if (line && lastWasLine_) return;
  lastWasLine_ = line;
  const std::string text = ScreenTextOf(screen_);
  std::string entry;
  // An unchanged screen is not repeated; only the line saying what can be done is added.
  if (text != lastText_) {
    entry = text;
    lastText_ = text;
  } else if (info.kind == WaitKind::Key) {
    return;  // nothing new to read
  }
  entry += "> " + WhatYouCanDo(info) + "\n\n";
  int ignored = 0;
  WriteAll(transcriptFd_, entry, ownTranscript_ ? error_ : ignored);
}

}  // namespace quill
