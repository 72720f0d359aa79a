// A console in front of a host's own: everything passes through to it, and
// on the way the session is written down, as a key script that replays it
// headless (--record) and as the text of the screen at every wait for the
// reader (--transcript).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/console.h"
#include "toolkit/screen.h"

namespace quill {

// The key-script item that gives `event` (same KeyCode, same source), or ""
// when no item does (an extended key the script language has no name for).
std::string ScriptItemOf(const InputEvent& event);

// The transcript's line of what the reader can do at a wait.
std::string WhatYouCanDo(const WaitInfo& info);

// The screen's text as plain UTF-8: trailing blanks cut, runs of blank rows
// as one empty line, none at the start or the end.
std::string ScreenTextOf(const TextScreen& screen);

class SessionConsole : public Console {
 public:
  explicit SessionConsole(Console& inner) : inner_(inner) {}

  // Writes the key script to `fd` (owned) from now on, beginning with
  // `header` (comment lines and the seed line, each ending in a newline).
  void RecordTo(int fd, const std::string& header);
  // Writes the transcript to `fd` (owned unless it is standard error).
  void TranscriptTo(int fd);
  // Closes the outputs; false (with errno) when a write failed.
  bool Finish();
  ~SessionConsole() override;

  Capabilities Caps() const override { return inner_.Caps(); }
  void Present(const TextScreen& screen, uint32_t damagedRows) override;
  bool KeyWaiting() override;
  InputEvent ReadInput() override;
  int RightPresses() override;
  void ClearTypeAhead() override;
  void ResetMouse() override;
  void Delay(int ms) override;
  int64_t NowMs() override { return inner_.NowMs(); }
  void Tone(int hz) override { inner_.Tone(hz); }
  void Bell() override { inner_.Bell(); }
  void RunCommand(const std::string& commandLine, const std::string& workDir,
                  const CommandOutput& output) override {
    inner_.RunCommand(commandLine, workDir, output);
  }
  void CommandSkipped(const std::string& commandLine) override { inner_.CommandSkipped(commandLine); }
  void Checkpoint() override { inner_.Checkpoint(); }
  void Waiting(const WaitInfo& info) override;

 private:
  // Writes one timed item at `moment` of the session's time.
  void WriteItem(int64_t moment, const std::string& item);
  void WriteTranscript(const WaitInfo& info);
  static bool WriteAll(int fd, const std::string& text, int& error);

  Console& inner_;
  int recordFd_ = -1;
  int transcriptFd_ = -1;
  bool ownTranscript_ = false;
  int error_ = 0;
  // The session's time as a headless replay counts it: the delays the
  // lesson asked for, and the time it spent waiting for input.
  int64_t lessonMs_ = 0;
  int64_t lastItemMs_ = 0;  // when the previous written item was taken
  std::optional<int64_t> keySeenMs_;  // a keyboard key has waited since then
  int seenRight_ = 0;    // right-button presses written since the mouse was reset
  int unreadRight_ = 0;  // of those, the events not yet read
  int waits_ = 0;        // waits for a choice so far
  // The transcript.
  TextScreen screen_;
  std::string lastText_;
  bool lastWasLine_ = false;
};

}  // namespace quill
