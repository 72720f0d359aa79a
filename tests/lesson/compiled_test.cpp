// Compiled chapters through the whole player: the end mark inside a line, the
// hard space, and run-time errors with their exit status, in process and in
// the real quillplay binary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lesson/lesson_support.h"
#include "support/chapter_writer.h"
#include "support/tmux_session.h"

namespace quill::test {
namespace {

TEST(Compiled, EndMarkInsideALineEndsTheChapterAfterIt) {
  const std::vector<std::string> lines = {"#C1,R5", "see #X here", "#W", "#X"};
  // Compiled: the line is shown, then the chapter ends without the pause.
  auto compiled = RunHeadless(MakeLessonDir({{"$yk.bin", CompileForTest(lines)}}), "snap first\n");
  EXPECT_EQ(compiled.exitCode, 0);
  EXPECT_EQ(RowPart(SnapOf(compiled, "first"), 2, 6, 9), "Made with");
  EXPECT_EQ(ExitEvent(compiled).value("t", -1), kClosingMs);

  // The same line in a text chapter ends nothing.
  auto text = RunHeadless(MakeLessonDir({{"$yk.chp", TextChapter(lines)}}), "snap first\nEnter\n");
  EXPECT_EQ(RowPart(SnapOf(text, "first"), 5, 1, 11), "see #X here");
}

TEST(Compiled, HardSpaceKeepsTheLineFromEndingTheChapter) {
  const std::vector<std::string> lines = {"#C1,R5", "see #X\x9Chere", "#W", "#X"};
  auto run = RunHeadless(MakeLessonDir({{"$yk.bin", CompileForTest(lines)}}), "snap page\nEnter\n");
  const auto snap = SnapOf(run, "page");
  EXPECT_EQ(RowPart(snap, 5, 1, 11), "see #X here");
  EXPECT_EQ(RowPart(snap, 25, 20, 10), " CONTINUE ");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(Compiled, CompiledFormWinsOverTheTextForm) {
  auto dir = MakeLessonDir({{"$yk.bin", CompileForTest({"#C1,R5", "compiled", "#W", "#X"})},
                            {"$yk.chp", TextChapter({"#C1,R5", "text", "#W", "#X"})}});
  auto run = RunHeadless(dir, "snap page\nEnter\n");
  EXPECT_EQ(RowPart(SnapOf(run, "page"), 5, 1, 8), "compiled");
}

struct BrokenCase {
  std::string name;
  std::string bytes;  // the whole $yk.bin
};
std::ostream& operator<<(std::ostream& os, const BrokenCase& c) { return os << c.name; }

class Broken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(Broken, StopsWithRuntimeError100AndNoClosingScreen) {
  auto dir = MakeLessonDir({{"$yk.bin", GetParam().bytes}});
  auto run = RunHeadless(dir, "");
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_EQ(run.stderrText, "Runtime error 100\n");
  EXPECT_EQ(ExitEvent(run).value("code", -1), 100);
  // Stopped at once: no closing screen, no time passed.
  EXPECT_EQ(ExitEvent(run).value("t", -1), 0);
  EXPECT_EQ(ScreenText(run.LastSnap()).find("QUILLMARK"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Broken,
    ::testing::Values(
        // A body that ends without "#X": the read runs past the end.
        BrokenCase{"BodyWithoutEnd", CompileForTest({"#C1,R5", "text"})},
        // A body cut in the middle of a line.
        BrokenCase{"BodyCutMidLine", CompileForTest({"#C1,R5", "text", "#X"}).substr(0, 1100 + 5)},
        // A header that promises page entries it does not hold.
        BrokenCase{"HeaderCutShort", std::string("\x03" "CHP\x05\x01\x00", 7)}),
    [](const auto& param) { return param.param.name; });

// --- The real binary ---------------------------------------------------------

struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs quillplay with `args` (shell-quoted here), standard input from
// /dev/null, standard output and error to files.
ProcessResult RunQuillplay(const std::vector<std::string>& args) {
  auto tmp = MakeLessonDir({});
  std::string cmd = ShellQuote(QUILLPLAY_BIN);
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  cmd += " </dev/null >" + ShellQuote((tmp / "out").string()) + " 2>" + ShellQuote((tmp / "err").string());
  ProcessResult r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadAll(tmp / "out");
  r.err = ReadAll(tmp / "err");
  return r;
}

TEST(QuillplayBinary, TruncatedChapterGivesRuntimeError100) {
  auto dir = MakeLessonDir({{"$yk.bin", CompileForTest({"#C1,R5", "text"})}});
  const auto r = RunQuillplay({"--headless", dir.string()});
  EXPECT_EQ(r.status, 100);
  EXPECT_EQ(r.err, "Runtime error 100\n");
  // The last JSON line is the exit event with the same code.
  std::istringstream lines(r.out);
  std::string line, last;
  while (std::getline(lines, line))
    if (!line.empty()) last = line;
  ASSERT_FALSE(last.empty());
  const auto exitEvent = nlohmann::json::parse(last);
  EXPECT_EQ(exitEvent.value("event", ""), "exit");
  EXPECT_EQ(exitEvent.value("code", -1), 100);
}

TEST(QuillplayBinary, PlaysALessonHeadlessToTheEnd) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C1,R5", "Hello", "#W", "#X"})}});
  auto keys = dir / "keys.txt";
  std::ofstream(keys) << "snap page\nEnter\nEnter\n";
  auto out = dir / "run.jsonl";
  const auto r = RunQuillplay({"--headless", "--keys", keys.string(), "--out", out.string(), dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string jsonl = ReadAll(out);
  EXPECT_NE(jsonl.find("\"label\":\"page\""), std::string::npos);
  EXPECT_NE(jsonl.find("Hello"), std::string::npos);
  EXPECT_NE(jsonl.find("\"event\":\"exit\""), std::string::npos);
}

struct CliCase {
  std::string name;
  std::vector<std::string> args;  // "@DIR" stands for a lesson directory
  int status;
  std::string errHas;
};
std::ostream& operator<<(std::ostream& os, const CliCase& c) { return os << c.name; }

class Cli : public ::testing::TestWithParam<CliCase> {};

TEST_P(Cli, ReportsClearly) {
  const std::string chapter = TextChapter({"#X"});
  auto dir = MakeLessonDir({{"$yk.chp", chapter}, {"bad.txt", "hop hop\n"}, {"keys.txt", "Enter\n"}});
  std::vector<std::string> args;
  for (auto a : GetParam().args) {
    for (size_t p; (p = a.find("@DIR")) != std::string::npos;) a.replace(p, 4, dir.string());
    args.push_back(a);
  }
  const auto r = RunQuillplay(args);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_NE(r.err.find(GetParam().errHas), std::string::npos) << r.err;
  // No lesson file, and no key script, is ever written.
  EXPECT_EQ(ReadAll(dir / "$yk.chp"), chapter);
  EXPECT_EQ(ReadAll(dir / "keys.txt"), "Enter\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cli,
    ::testing::Values(
        CliCase{"NotATerminal", {"@DIR"}, 2, "quillplay: standard output is not a terminal; use --headless"},
        CliCase{"NoSuchDirectory", {"--headless", "@DIR/nowhere"}, 2, "nowhere"},
        CliCase{"MissingKeyScript", {"--headless", "--keys", "@DIR/none.txt", "@DIR"}, 2, "key script"},
        CliCase{"BadKeyScript", {"--headless", "--keys", "@DIR/bad.txt", "@DIR"}, 2, "key script line 1"},
        CliCase{"KeysWithoutHeadless", {"--keys", "k.txt", "@DIR"}, 2, "--headless"},
        CliCase{"OutOverALessonFile", {"--headless", "--out", "@DIR/$yk.chp", "@DIR"}, 2, "lesson file"},
        CliCase{"OutOverTheKeyScript", {"--headless", "--keys", "@DIR/keys.txt", "--out", "@DIR/keys.txt", "@DIR"},
                2, "key script"},
        CliCase{"OutInNoDirectory", {"--headless", "--out", "@DIR/none/run.jsonl", "@DIR"}, 2, "cannot write"},
        CliCase{"UnknownOption", {"--frobnicate"}, 2, "frobnicate"}),
    [](const auto& param) { return param.param.name; });

TEST(QuillplayBinary, HelpAndVersion) {
  const auto help = RunQuillplay({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("--no-commands"), std::string::npos);
  const auto version = RunQuillplay({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("quillplay"), std::string::npos);
}

}  // namespace
}  // namespace quill::test
