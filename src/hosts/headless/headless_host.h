// The headless host: a virtual clock that every delay advances at once,
// keys taken from a script, and the screen, sounds and commands written as
// JSON lines. For tests and for authors checking a lesson; runs are
// reproducible byte for byte.
#pragma once

#include <cstdint>
#include <deque>
#include <iostream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosts/headless/key_script.h"
#include "toolkit/console.h"
#include "toolkit/screen.h"

namespace quill {

class ToneRecorder;

struct HeadlessOptions {
  std::string keysPath;          // "" no script (no items), "-" standard input
  std::string keysText;          // used instead of keysPath when keysPath is empty (tests)
  std::ostream* out = nullptr;   // JSON lines go here (main passes std::cout or a file; null: std::cout)
  int64_t maxTimeMs = 3600000;
  // Wall-clock limit of one host command in milliseconds; -1: what is left of
  // maxTimeMs on the virtual clock, taken as wall-clock time.
  int64_t commandTimeoutMs = -1;
  // Checkpoints a run may pass with its clock standing still (kStillLines;
  // the fuzz targets take fewer, to stay fast).
  uint64_t stillLines = 0;
};

// Thrown out of an input check or a delay when the run ends early: at end of
// input or at max-time. The snapshot with its label ("end-of-input" or
// "max-time") has been written already.
struct HeadlessStop {
  int code = 124;
  // The run stopped because kStillLines lines went by with the clock
  // standing still and no key taken (snapshot "no-progress").
  bool stalled = false;
};

// Checkpoints (dispatched lines, steps over an over-long line) a run may
// pass with its clock standing still and no key taken: no real lesson comes
// near; a lesson that jumps back without waiting reaches it in a second or so.
inline constexpr uint64_t kStillLines = 1000000;

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(HeadlessOptions options);  // loads the script; throws KeyScriptError

  Capabilities Caps() const override;
  void Present(const TextScreen& screen, uint32_t damagedRows) override;
  bool KeyWaiting() override;
  InputEvent ReadInput() override;
  int RightPresses() override;
  void ClearTypeAhead() override;
  void ResetMouse() override;
  void Delay(int ms) override;
  int64_t NowMs() override;
  void Tone(int hz) override;
  void Bell() override;
  void RunCommand(const std::string& commandLine, const std::string& workDir,
                  const CommandOutput& output) override;
  void CommandSkipped(const std::string& commandLine) override;
  void Checkpoint() override;
  // A wait for a choice lets the script's `choose` items in.
  void Waiting(const WaitInfo& info) override;

  // Where the JSON lines go from now on (main opens the output only once the
  // script has loaded).
  void SetOutput(std::ostream* out) { out_ = out ? out : &std::cout; }
  // The seed a `seed` line of the script gave, if any.
  std::optional<uint64_t> ScriptSeed() const { return scriptSeed_; }
  // Writes a snap event of the last presented screen.
  void Snapshot(const std::string& label);
  // Writes the "exit" snapshot, then the exit event.
  void Finish(int exitCode);
  int64_t Now() const { return now_; }
  // Records the tones on the virtual clock from now on (not owned; null
  // stops); Finish completes the recording.
  void SetRecorder(ToneRecorder* recorder) { recorder_ = recorder; }

 private:
  // One input check: delivers what is due, then may press the next untimed
  // item when the type-ahead is empty.
  void BeginCheck();
  // Puts the timed keys whose moments fall at or before `until` into the
  // type-ahead. At a check (`atCheck`) it also prints the snaps that are due;
  // elsewhere it stops at a snap.
  void Deliver(int64_t until, bool atCheck);
  int64_t MomentOf(const ScriptItem& item) const;
  // Takes the next item if it is a `choose` item that may be taken now: the
  // lesson waits for a choice and the item's moment is at or before `until`.
  bool TakeChoice(int64_t until);
  // Marks the next item taken.
  void Take(const ScriptItem& item);
  void PushKey(const ScriptItem& item);
  // Moves the clock to `t`; past max-time the run stops there.
  void AdvanceTo(int64_t t);
  [[noreturn]] void Stop(const std::string& label);
  void Emit(const nlohmann::ordered_json& event);
  // The "run" event of a host command, without its outcome.
  nlohmann::ordered_json RunEvent(const std::string& commandLine, bool ran) const;
  void WriteLine(const std::string& line);

  HeadlessOptions opt_;
  std::ostream* out_;
  std::vector<ScriptItem> items_;
  size_t next_ = 0;          // the next item not yet taken
  int64_t now_ = 0;
  int64_t takenAt_ = 0;      // when the previous item was taken
  uint64_t check_ = 0;       // number of the current input check
  uint64_t keyTakenCheck_ = 0;  // check at (or after) which the last key was taken
  TextScreen shown_;
  std::deque<InputEvent> typeAhead_;
  int rightPresses_ = 0;
  int toneHz_ = 0;
  ToneRecorder* recorder_ = nullptr;
  bool finished_ = false;
  // Where the clock and the script stood at the last checkpoint that saw
  // them move, and the checkpoints since.
  int64_t stillAt_ = -1;
  size_t stillNext_ = 0;
  uint64_t stillCount_ = 0;
  bool atChoiceWait_ = false;  // the lesson waits for a choice and has taken no `choose` key yet
  std::optional<uint64_t> scriptSeed_;
};

}  // namespace quill
