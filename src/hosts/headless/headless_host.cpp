#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <limits>

#include "hosts/audio/square_wave.h"
#include "hosts/common/process.h"
#include "toolkit/cp437.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

bool IsMouse(const InputEvent& e) { return e.IsMouse(); }

// a + b for b >= 0, held at the largest value instead of wrapping, so that a
// huge wait or max-time cannot turn the clock back.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

// Virtual milliseconds as the recording's microseconds.
int64_t Micros(int64_t ms) { return std::min(ms, std::numeric_limits<int64_t>::max() / 1000) * 1000; }

}  // namespace

HeadlessConsole::HeadlessConsole(HeadlessOptions options)
    : opt_(std::move(options)), out_(opt_.out ? opt_.out : &std::cout) {
  if (!opt_.keysPath.empty()) {
    items_ = LoadKeyScript(opt_.keysPath, &scriptSeed_);
  } else {
    items_ = ParseKeyScript(opt_.keysText, &scriptSeed_);
  }
}

Capabilities HeadlessConsole::Caps() const { return {true, 16, true, false}; }

void HeadlessConsole::Present(const TextScreen& screen, uint32_t) { shown_ = screen; }

// --- The script -----------------------------------------------------------

int64_t HeadlessConsole::MomentOf(const ScriptItem& item) const {
  return SaturatingAdd(takenAt_, item.waitMs);
}

void HeadlessConsole::Take(const ScriptItem& item) {
  if (item.kind == ScriptItem::Kind::Key) keyTakenCheck_ = check_;
  ++next_;
}

void HeadlessConsole::PushKey(const ScriptItem& item) {
  typeAhead_.push_back({item.code, item.source, item.col, item.row});
  if (item.rightClick) ++rightPresses_;
}

bool HeadlessConsole::TakeChoice(int64_t until) {
  if (next_ >= items_.size()) return false;
  const ScriptItem& item = items_[next_];
  // Only while the lesson waits with nothing to read: a key already in the
  // type-ahead answers this wait first.
  if (!item.atChoice || !atChoiceWait_ || !typeAhead_.empty() ||
      (item.timed && MomentOf(item) > until))
    return false;
  Take(item);
  takenAt_ = item.timed ? std::max(now_, MomentOf(item)) : now_;
  if (item.kind == ScriptItem::Kind::Snap) {
    Snapshot(item.label);
  } else {
    PushKey(item);
    atChoiceWait_ = false;  // one chosen key a wait
  }
  return true;
}

void HeadlessConsole::Waiting(const WaitInfo& info) {
  if (info.kind == WaitKind::Key) return;
  atChoiceWait_ = true;
  while (TakeChoice(now_)) {
  }
}

void HeadlessConsole::Deliver(int64_t until, bool atCheck) {
  while (next_ < items_.size()) {
    const ScriptItem& item = items_[next_];
    // A `choose` item holds back everything after it until the lesson waits
    // for a choice.
    if (item.atChoice) {
      if (TakeChoice(until)) continue;
      return;
    }
    if (!item.timed) {
      // An untimed snap is due at the first check after the last key was
      // taken and read, so it shows what that key did.
      if (atCheck && item.kind == ScriptItem::Kind::Snap && keyTakenCheck_ < check_ &&
          typeAhead_.empty()) {
        Take(item);
        takenAt_ = now_;
        Snapshot(item.label);
        continue;
      }
      return;
    }
    int64_t moment = MomentOf(item);
    if (moment > until) return;
    if (item.kind == ScriptItem::Kind::Key) {
      Take(item);
      takenAt_ = moment;
      PushKey(item);
      continue;
    }
    if (item.kind == ScriptItem::Kind::Snap && atCheck) {
      Take(item);
      takenAt_ = now_;
      Snapshot(item.label);
      continue;
    }
    return;  // the end of the script, or a snap waiting for a check
  }
}

void HeadlessConsole::BeginCheck() {
  ++check_;
  Deliver(now_, true);
  // An untimed key is pressed only into an empty type-ahead, one a check, so
  // nothing can empty the type-ahead between its press and its reading.
  if (!typeAhead_.empty() || next_ >= items_.size()) return;
  const ScriptItem& item = items_[next_];
  if (item.timed || item.atChoice || item.kind != ScriptItem::Kind::Key || keyTakenCheck_ >= check_) return;
  Take(item);
  takenAt_ = now_;
  PushKey(item);
  Deliver(now_, false);  // timed keys due at once follow it into the type-ahead
}

void HeadlessConsole::AdvanceTo(int64_t t) {
  if (t <= now_) return;
  if (t > opt_.maxTimeMs) {
    Deliver(opt_.maxTimeMs, false);
    now_ = std::max(now_, opt_.maxTimeMs);
    Stop("max-time");
  }
  Deliver(t, false);
  now_ = t;
}

void HeadlessConsole::Stop(const std::string& label) {
  Snapshot(label);
  throw HeadlessStop{124};
}

// --- Input ------------------------------------------------------------------

bool HeadlessConsole::KeyWaiting() {
  BeginCheck();
  return std::any_of(typeAhead_.begin(), typeAhead_.end(),
                     [](const InputEvent& e) { return !e.IsMouse(); });
}

int HeadlessConsole::RightPresses() {
  BeginCheck();
  return rightPresses_;
}

InputEvent HeadlessConsole::ReadInput() {
  BeginCheck();
  while (typeAhead_.empty()) {
    if (next_ >= items_.size()) Stop("end-of-input");
    const ScriptItem& item = items_[next_];
    if (item.atChoice) {
      // The lesson waits, but not for a choice: a `choose` item can never
      // be taken.
      if (!atChoiceWait_) Stop("end-of-input");
      const size_t at = next_;
      AdvanceTo(MomentOf(item));
      if (next_ == at && !TakeChoice(now_)) Stop("end-of-input");
      continue;
    }
    if (!item.timed) {
      // Only reached for an item the check could not take; take it now.
      Take(item);
      takenAt_ = now_;
      if (item.kind == ScriptItem::Kind::Snap) {
        Snapshot(item.label);
      } else {
        PushKey(item);
        Deliver(now_, false);
      }
      continue;
    }
    // Nothing to read before the next item's moment: the clock jumps there.
    AdvanceTo(MomentOf(item));
    if (item.kind == ScriptItem::Kind::End) Stop("end-of-input");
    Deliver(now_, true);
  }
  InputEvent event = typeAhead_.front();
  typeAhead_.pop_front();
  atChoiceWait_ = false;
  return event;
}

// Both first let in the timed keys already due, so that a key pressed
// before an emptying is emptied with the rest.
void HeadlessConsole::ClearTypeAhead() {
  Deliver(now_, false);
  typeAhead_.clear();
}

void HeadlessConsole::ResetMouse() {
  Deliver(now_, false);
  rightPresses_ = 0;
  std::erase_if(typeAhead_, IsMouse);
}

// --- Time, sound, commands ----------------------------------------------------

void HeadlessConsole::Delay(int ms) {
  if (ms > 0) AdvanceTo(SaturatingAdd(now_, ms));
}

int64_t HeadlessConsole::NowMs() { return now_; }

void HeadlessConsole::Tone(int hz) {
  hz = std::max(hz, 0);
  if (hz == toneHz_) return;  // only starts and stops are heard
  toneHz_ = hz;
  if (recorder_) recorder_->Tone(hz, Micros(now_));
  nlohmann::ordered_json ev;
  ev["event"] = "sound";
  ev["t"] = now_;
  ev["hz"] = hz;
  Emit(ev);
}

void HeadlessConsole::Bell() {
  // A recording gets the window host's bell tone, unless a tone sounds.
  if (recorder_ && toneHz_ == 0) recorder_->Bell(Micros(now_));
  nlohmann::ordered_json ev;
  ev["event"] = "bell";
  ev["t"] = now_;
  Emit(ev);
}

void HeadlessConsole::RunCommand(const std::string& commandLine, const std::string& workDir,
                                 const CommandOutput& output) {
  CommandStop stop;
  stop.timeoutMs = opt_.commandTimeoutMs >= 0 ? opt_.commandTimeoutMs
                                              : std::max<int64_t>(opt_.maxTimeMs - now_, 0);
  // Ctrl-C or a kill of the player ends the command first.
  stop.endOnSignals = true;
  const CommandResult result = RunHostCommand(commandLine, workDir, output, stop);
  nlohmann::ordered_json ev = RunEvent(commandLine, true);
  ev["status"] = result.status;
  if (result.timedOut) ev["timedOut"] = true;
  Emit(ev);
}

void HeadlessConsole::Checkpoint() {
  if (now_ != stillAt_ || next_ != stillNext_) {
    stillAt_ = now_;
    stillNext_ = next_;
    stillCount_ = 0;
    return;
  }
  if (++stillCount_ < (opt_.stillLines ? opt_.stillLines : kStillLines)) return;
  Snapshot("no-progress");
  throw HeadlessStop{124, true};
}

void HeadlessConsole::CommandSkipped(const std::string& commandLine) {
  Emit(RunEvent(commandLine, false));
}

nlohmann::ordered_json HeadlessConsole::RunEvent(const std::string& commandLine, bool ran) const {
  nlohmann::ordered_json ev;
  ev["event"] = "run";
  ev["t"] = now_;
  // The lesson's bytes are code page 437, shown like the screen's.
  ev["command"] = Cp437ToUtf8(commandLine);
  ev["ran"] = ran;
  return ev;
}

// --- Output -------------------------------------------------------------------

namespace {

std::string DumpJson(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Every cell's glyph as it stands inside a JSON string: its UTF-8 bytes,
// escaped the way the library escapes them (a string's escape is the
// concatenation of its characters' escapes), so a row is written by
// appending and gives the same bytes as dumping it.
const std::array<std::string, 256>& JsonGlyphs() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int code = 0; code < 256; ++code) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<uint8_t>(code)));
      std::string quoted = DumpJson(utf8);
      t[code] = quoted.substr(1, quoted.size() - 2);
    }
    return t;
  }();
  return table;
}

}  // namespace

// The snap line is written by hand: it is by far the largest and most
// frequent event, and building it as a JSON object costs many times more.
// The bytes are the same as the library would write.
void HeadlessConsole::Snapshot(const std::string& label) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto& glyphs = JsonGlyphs();
  const CursorState& cur = shown_.Cursor();
  std::string line;
  line.reserve(12 * 1024);
  line += "{\"event\":\"snap\",\"t\":";
  line += std::to_string(now_);
  line += ",\"label\":";
  line += DumpJson(label);
  line += ",\"cursor\":[" + std::to_string(cur.col) + "," + std::to_string(cur.row) + "]";
  line += cur.visible ? ",\"cursorVisible\":true" : ",\"cursorVisible\":false";
  line += ",\"text\":[";
  const auto& cells = shown_.Cells();
  for (int r = 0; r < kScreenRows; ++r) {
    line += r > 0 ? ",\"" : "\"";
    for (int c = 0; c < kScreenCols; ++c) line += glyphs[cells[r * kScreenCols + c].ch];
    line += '"';
  }
  line += "],\"attr\":[";
  char hex[2 * kScreenCols];
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      uint8_t a = cells[r * kScreenCols + c].attr;
      hex[2 * c] = kHex[a >> 4];
      hex[2 * c + 1] = kHex[a & 15];
    }
    line += r > 0 ? ",\"" : "\"";
    line.append(hex, sizeof hex);
    line += '"';
  }
  line += "]}";
  WriteLine(line);
}

void HeadlessConsole::Finish(int exitCode) {
  if (finished_) return;
  finished_ = true;
  Tone(0);  // the speaker is given back silent
  if (recorder_) recorder_->Finish(Micros(now_));
  Snapshot("exit");
  nlohmann::ordered_json ev;
  ev["event"] = "exit";
  ev["t"] = now_;
  ev["code"] = exitCode;
  Emit(ev);
}

void HeadlessConsole::Emit(const nlohmann::ordered_json& event) {
  WriteLine(DumpJson(event));
}

void HeadlessConsole::WriteLine(const std::string& line) {
  *out_ << line << '\n';
  out_->flush();
}

}  // namespace quill
