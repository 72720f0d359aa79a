// The malformed-file suite: each folder under tests/malformed/fixtures is a
// lesson with one damaged file (made by hand for each kind of damage, or
// found by the fuzz targets). Each is played headless by the quillplay
// binary and read by quillmark: the player shows the lesson's own message
// or stops with the run-time error, the toolchain names the file and what is
// wrong, and nothing crashes, hangs or writes into the lesson.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/run_program.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(QUILL_SOURCE_DIR) / "tests" / "malformed" / "fixtures";

constexpr const char* kBadFormat = "ERROR - The file is not in the correct format.";

// Keys that walk through pause bars, menus, quizzes and help windows.
constexpr const char* kWalkKeys =
    "Enter\nRight\nEnter\nSpace\nDown\nEnter\nF1\nDown\nEnter\nEsc\nLeft\nEnter\n"
    "type a1\nEnter\nclick left\nmouse down\nclick left\nclick right\nEsc\nEnd\nEnter\n"
    "Home\nUp\nEnter\nTab\nEnter\nEsc\nEsc\nEnter\n";

struct Case {
  std::string name;
  // What the reader sees within the first seconds: the first row of the
  // screen ("" when the damage shows only later, or not at all).
  std::string message;
  // The run-time error the run stops with; 0 when the lesson plays to its
  // end (or to the end of the keys).
  int runtimeError = 0;
  // The keys that reach the damaged part ("" when the lesson reaches it by
  // itself); the walk follows them.
  std::string keys;
  // The chapter loops without waiting: the run stops with status 124 and a
  // line that names it.
  bool loops = false;
};

// Keys that choose HELP on a bar of HELP, CONTINUE and QUIT, then the first
// topic; and the first hyperword of a bar of CONTINUE and QUIT.
constexpr const char* kFirstHelpTopic = "Left\nEnter\nEnter\n";
constexpr const char* kFirstHyperword = "Right\nRight\nEnter\n";

// Every fixture folder has a row here (a test checks that none is left out).
const std::vector<Case> kCases = {
    {"bin-answers-over-six", kBadFormat},
    {"bin-header-cut", "", 100},
    {"bin-line-without-end", "", 100},
    {"bin-long-line", ""},
    {"bin-menu-block-cut", "", 100},
    {"bin-question-at-body-start", "", 0, "", true},
    {"bin-question-mid-line", "", 0, "", true},
    {"bin-menu-block-too-many-items", kBadFormat},
    {"bin-question-over-nine", kBadFormat},
    {"bin-shorter-than-body", "", 100},
    {"bin-too-many-pages", kBadFormat},
    {"chp-binary-bytes", ""},
    {"chp-jump-back-loop", "", 0, "", true},
    {"chp-long-lines", ""},
    {"chp-menu-signature", kBadFormat},
    {"chp-nul-in-command", ""},
    {"hlp-topic-outside", "", 100, kFirstHelpTopic},
    {"hlp-topic-without-end", "", 100, kFirstHelpTopic},
    {"hyp-line-too-long", kBadFormat, 0, kFirstHyperword},
    {"mnu-cut", "", 100},
    {"mnu-shorter-than-signature", "", 100},
    {"mnu-title-length-over", kBadFormat},
    {"mnu-too-many-items", kBadFormat},
    {"mnu-wrong-kind", kBadFormat},
    {"qiz-cut", "", 100},
    {"qiz-pairs-over-ten", kBadFormat},
    {"scr-name-length-over", kBadFormat},
    {"scr-too-many-names", kBadFormat},
    {"scr-unit-missing", "", 100},
    {"tst-choices-over-six", kBadFormat},
    {"tst-hint-76-wide", kBadFormat},
    {"tst-no-questions", ""},
};

// Name, size, time and bytes of every entry of a folder.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string& v = out[e.path().filename().string()];
    if (e.is_regular_file()) {
      v = std::to_string(e.last_write_time().time_since_epoch().count()) + ":" + ReadFileText(e.path());
    } else {
      v = "not a regular file";
    }
  }
  return out;
}

// A copy of the fixture in a fresh folder, so that a run that wrote would
// not damage the repository.
fs::path CopyOf(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / "quill-malformed-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  const fs::path dir = fs::path(pattern) / "lesson";
  fs::copy(kFixtures / name, dir);
  return dir;
}

std::vector<nlohmann::json> Events(const std::string& jsonLines) {
  std::vector<nlohmann::json> out;
  std::istringstream in(jsonLines);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

// The first row of the snapshot labelled `label`, trimmed.
std::string FirstRow(const std::vector<nlohmann::json>& events, const std::string& label) {
  for (const auto& e : events) {
    if (e.value("event", "") == "snap" && e.value("label", "") == label) {
      std::string row = e.at("text").at(0).get<std::string>();
      row.erase(row.find_last_not_of(' ') + 1);
      return row;
    }
  }
  return "(no snapshot labelled " + label + ")";
}

std::string Describe(const ProgramRun& r) {
  return "status " + std::to_string(r.status) + (r.timedOut ? " (timed out)" : "") + "\nstderr: " + r.err;
}

TEST(MalformedFiles, EveryFixtureHasACase) {
  std::vector<std::string> folders;
  for (const auto& e : fs::directory_iterator(kFixtures))
    if (e.is_directory()) folders.push_back(e.path().filename().string());
  for (const auto& f : folders) {
    EXPECT_TRUE(std::any_of(kCases.begin(), kCases.end(), [&](const Case& c) { return c.name == f; }))
        << f << " has no row in kCases";
  }
  for (const auto& c : kCases) EXPECT_TRUE(fs::is_directory(kFixtures / c.name)) << c.name;
}

TEST(MalformedFiles, ThePlayerShowsTheMessageOrStopsWithTheRuntimeError) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = CopyOf(c.name);
    const auto before = Contents(dir);
    const fs::path work = dir.parent_path();
    std::ofstream(work / "early.keys") << c.keys;
    std::ofstream(work / "walk.keys") << c.keys << kWalkKeys;

    // The first five seconds: the message stands on the screen.
    ProgramRun early = RunProgram({QUILLPLAY_BIN, "--headless", "--no-commands", "--keys",
                                   (work / "early.keys").string(), "--max-time", "5000", "--out",
                                   (work / "early.jsonl").string(), dir.string()});
    ASSERT_FALSE(early.timedOut) << Describe(early);
    if (!c.message.empty()) {
      EXPECT_EQ(early.status, 124) << Describe(early);
      EXPECT_EQ(FirstRow(Events(ReadFileText(work / "early.jsonl")), "max-time"), c.message);
    }

    // The whole lesson, walked through with keys.
    ProgramRun walk = RunProgram({QUILLPLAY_BIN, "--headless", "--no-commands", "--keys",
                                  (work / "walk.keys").string(), "--max-time", "600000", "--out",
                                  (work / "walk.jsonl").string(), dir.string()});
    ASSERT_FALSE(walk.timedOut) << Describe(walk);
    if (c.runtimeError != 0) {
      EXPECT_EQ(walk.status, c.runtimeError) << Describe(walk);
      EXPECT_EQ(walk.err.substr(0, walk.err.find('\n')), "Runtime error " + std::to_string(c.runtimeError))
          << Describe(walk);
    } else if (c.loops) {
      EXPECT_EQ(walk.status, 124) << Describe(walk);
      EXPECT_NE(walk.err.find(": stopped after 1000000 lines without the clock moving"), std::string::npos)
          << Describe(walk);
    } else {
      EXPECT_TRUE(walk.status == 0 || walk.status == 124) << Describe(walk);
      EXPECT_EQ(walk.err, "");
    }
    // Every run ends with its exit event.
    const auto events = Events(ReadFileText(work / "walk.jsonl"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().value("event", ""), "exit");

    EXPECT_EQ(Contents(dir), before) << "the player changed the lesson folder";
    fs::remove_all(work);
  }
}

TEST(MalformedFiles, QuillmarkNamesTheFileAndWhatIsWrong) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = CopyOf(c.name);
    const auto before = Contents(dir);
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string file = e.path().filename().string();
      SCOPED_TRACE(file);
      ProgramRun info = RunProgram({QUILLMARK_BIN, "info", e.path().string()});
      ASSERT_FALSE(info.timedOut);
      EXPECT_TRUE(info.status == 0 || info.status == 1) << Describe(info);
      if (info.status == 1) {
        EXPECT_NE(info.err.find(file + ": error: "), std::string::npos) << info.err;
        EXPECT_EQ(std::count(info.err.begin(), info.err.end(), '\n'), 1) << info.err;
      } else {
        EXPECT_NE(info.out, "");
      }
    }
    ProgramRun lint = RunProgram({QUILLMARK_BIN, "lint", dir.string()});
    ASSERT_FALSE(lint.timedOut);
    EXPECT_TRUE(lint.status == 0 || lint.status == 1) << Describe(lint);
    EXPECT_EQ(Contents(dir), before) << "quillmark changed the lesson folder";
    fs::remove_all(dir.parent_path());
  }
}

}  // namespace
}  // namespace quill::test
