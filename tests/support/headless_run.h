// Runs a lesson in process on the headless host and keeps what it wrote, for
// every end-to-end test of the player.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/state.h"
#include "toolkit/screen.h"

namespace quill::test {

struct HeadlessRun {
  int exitCode = 0;
  std::vector<nlohmann::json> events;
  std::string stderrText;

  // The snap events, all of them or those with `label`.
  std::vector<nlohmann::json> Snaps() const;
  std::vector<nlohmann::json> Snaps(const std::string& label) const;
  // The last snap event (the "exit" snapshot of a finished run).
  const nlohmann::json& LastSnap() const;
  // The sound and bell events, in order.
  std::vector<nlohmann::json> Sounds() const;
  std::vector<nlohmann::json> Bells() const;
  // The command lines of the run events, in order.
  std::vector<std::string> Commands() const;
};

// Row text (1-based row, 80 characters, UTF-8) of a snap event.
std::string RowText(const nlohmann::json& snap, int row);
// The attribute byte of the cell at 1-based (col, row) of a snap event.
int CellAttr(const nlohmann::json& snap, int col, int row);
// The screen of a snap event, cells and cursor, as the toolkit holds it.
TextScreen ScreenOfSnap(const nlohmann::json& snap);
// The whole screen of a snap as 25 lines joined by newlines (for messages).
std::string ScreenText(const nlohmann::json& snap);

// Plays the lesson in `dir` in process: HeadlessConsole + Toolkit +
// LessonState + PlayLesson, handling HeadlessStop and RuntimeError as the
// player's main does (Finish with the code). Host commands run only as
// `commands` says: none by default, as in a headless run of the player.
HeadlessRun RunHeadless(const std::filesystem::path& dir, const std::string& keyScript,
                        int64_t maxTimeMs = 3600000,
                        CommandConsent commands = CommandConsent::None);

// Writes the files of a small lesson into a fresh temporary directory and
// returns it.
std::filesystem::path MakeLessonDir(const std::map<std::string, std::string>& files);

}  // namespace quill::test
