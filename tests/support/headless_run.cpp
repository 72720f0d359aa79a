/*
 * Plays a lesson in-process on a HeadlessConsole with scripted keys and turns its output into data
 * a test can query. RunHeadless parses the console's output, one JSON object per line, into the
 * run's events, and the HeadlessRun methods filter those by kind. RowText, CellAttr, ScreenOfSnap
 * and ScreenText then take a single snapshot apart. MakeLessonDir prepares the folder to play.
 */
#include "support/headless_run.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "files/lesson_file.h"
#include "hosts/headless/headless_host.h"
#include "toolkit/cp437.h"
#include "lesson/lesson.h"
#include "state/state.h"
#include "toolkit/toolkit.h"

namespace quill::test {
namespace {

// The lesson directories made by MakeLessonDir, removed when the test
// program ends.
struct TempDirs {
  std::vector<std::filesystem::path> dirs;
  ~TempDirs() {
    for (const auto& d : dirs) {
      // Errors are swallowed per folder, so one that can't be removed neither throws from the
      // destructor nor stops the rest.
      std::error_code ec;
      std::filesystem::remove_all(d, ec);
    }
  }
};
// A function-local static is built on first use and destroyed at normal program exit, which is
// what triggers the cleanup.
TempDirs& Made() {
  static TempDirs made;
  return made;
}

// Returns copies in the order written. An event without an "event" field counts as having an empty
// kind.
std::vector<nlohmann::json> OfEvent(const std::vector<nlohmann::json>& events,
                                    const std::string& kind) {
  std::vector<nlohmann::json> out;
  for (const auto& e : events) {
    if (e.value("event", "") == kind) out.push_back(e);
  }
  return out;
}

}  // namespace

std::vector<nlohmann::json> HeadlessRun::Snaps() const { return OfEvent(events, "snap"); }

std::vector<nlohmann::json> HeadlessRun::Snaps(const std::string& label) const {
  std::vector<nlohmann::json> out;
  for (const auto& e : OfEvent(events, "snap")) {
    if (e.value("label", "") == label) out.push_back(e);
  }
  return out;
}

// Searches from the end. The reference points into events, so it is valid only while this run
// lives and its events are unchanged.
const nlohmann::json& HeadlessRun::LastSnap() const {
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (it->value("event", "") == "snap") return *it;
  }
  throw std::logic_error("the run wrote no snapshot");
}

std::vector<nlohmann::json> HeadlessRun::Sounds() const { return OfEvent(events, "sound"); }
std::vector<nlohmann::json> HeadlessRun::Bells() const { return OfEvent(events, "bell"); }

std::vector<std::string> HeadlessRun::Commands() const {
  std::vector<std::string> out;
  for (const auto& e : OfEvent(events, "run")) out.push_back(e.at("command").get<std::string>());
  return out;
}

std::string RowText(const nlohmann::json& snap, int row) {
  // Rows count from 1 and the JSON array from 0. A row outside the array throws.
  return snap.at("text").at(row - 1).get<std::string>();
}

int CellAttr(const nlohmann::json& snap, int col, int row) {
  const std::string hex = snap.at("attr").at(row - 1).get<std::string>();
  // Each cell takes two hex digits: column 3 starts at index 4, and "1F" there gives 31.
  return std::stoi(hex.substr(2 * (col - 1), 2), nullptr, 16);
}

TextScreen ScreenOfSnap(const nlohmann::json& snap) {
  TextScreen s;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string text = RowText(snap, row);
    size_t i = 0;
    for (int col = 1; col <= kScreenCols && i < text.size(); ++col) {
      // The text is UTF-8, so columns count characters while i counts bytes, and the loop relies
      // on DecodeUtf8 to advance i. Text that can't be decoded, or has no CP437 equivalent,
      // becomes '?'.
      const char32_t u = DecodeUtf8(text, i).value_or(U'?');
      s.Set(col, row, Cell{UnicodeToCp437(u).value_or('?'), static_cast<uint8_t>(CellAttr(snap, col, row))});
    }
  }
  const auto& cur = snap.at("cursor");
  s.SetCursor({cur.at(0).get<int>(), cur.at(1).get<int>(), snap.at("cursorVisible").get<bool>()});
  return s;
}

std::string ScreenText(const nlohmann::json& snap) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    out += RowText(snap, row);
    out += '\n';
  }
  return out;
}

HeadlessRun RunHeadless(const std::filesystem::path& dir, const std::string& keyScript,
                        int64_t maxTimeMs, CommandConsent commands) {
  // Declared before the console, which keeps a pointer to it through the options, so it is
  // destroyed after it.
  std::ostringstream out;
  HeadlessOptions options;
  options.keysText = keyScript;
  options.out = &out;
  options.maxTimeMs = maxTimeMs;
  HeadlessConsole console(options);

  HeadlessRun run;
  {
    Toolkit toolkit(console);
    LessonState state(toolkit, dir);
    state.commands = commands;
    try {
      // The exit code comes from a normal return, a HeadlessStop or a RuntimeError, and the last
      // also leaves error text. Other exceptions pass on to the test.
      run.exitCode = PlayLesson(state);
    } catch (const HeadlessStop& stop) {
      run.exitCode = stop.code;
    } catch (const RuntimeError& e) {
      run.exitCode = e.code();
      run.stderrText = "Runtime error " + std::to_string(e.code()) + "\n" + e.what() + "\n";
    }
    // Runs after all three endings, while state still exists, so notes follow any error text.
    for (const std::string& note : state.notes) run.stderrText += "quillplay: note: " + note + "\n";
  }
  // Called once the toolkit and state are gone, and before out is read, so that anything it writes
  // is parsed too.
  console.Finish(run.exitCode);

  std::istringstream lines(out.str());
  // A line that isn't valid JSON, even an empty one, makes parse throw.
  for (std::string line; std::getline(lines, line);) run.events.push_back(nlohmann::json::parse(line));
  return run;
}

std::filesystem::path MakeLessonDir(const std::map<std::string, std::string>& files) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quill-lesson-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary lesson directory");
  std::filesystem::path dir = pattern;
  // Registered before the files are written, so the folder is still removed if a write throws.
  Made().dirs.push_back(dir);
  for (const auto& [name, content] : files) {
    std::filesystem::path path = dir / name;
    // Lets a name contain subfolders, which the stream would not create.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
  }
  return dir;
}

}  // namespace quill::test
