// Compiled chapters through the whole player: the end mark inside a line, the
// hard space, and run-time errors with their exit status, in process and in
// the real quillplay binary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lesson/lesson_support.h"
#include "support/chapter_writer.h"
#include "support/tmux_session.h"

namespace fs = std::filesystem;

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

// A question's offset below the body (the header, its padding) is refused
// as page back refuses a page-table entry there: the reading goes on.
TEST(Compiled, AQuestionOffsetBelowTheBodyIsRefused) {
  const std::string body = EncodeLine("#T first") + EncodeLine("#WN") + EncodeLine("#QM,L,0") +
                           EncodeLine("#QM,C,0") + EncodeLine("#T after") + EncodeLine("#WN") + EncodeLine("#X");
  for (const int32_t offset : {4, 900, 1099, -5}) {
    SCOPED_TRACE(offset);
    RawHeader h;
    h.q = 0;
    h.qOffsets = {offset};
    h.cOffsets = {offset};
    h.answers = {RawAnswerList{}};
    auto run = RunHeadless(MakeLessonDir({{"$yk.bin", BuildCompiled(h, body)}}), "Enter\nsnap after\nEnter\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(RowText(SnapOf(run, "after"), 2).find(" after "), std::string::npos) << ScreenText(SnapOf(run, "after"));
  }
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
  int endOffset;      // where the reading ran past the end
};
std::ostream& operator<<(std::ostream& os, const BrokenCase& c) { return os << c.name; }

class Broken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(Broken, StopsWithRuntimeError100AndNoClosingScreen) {
  auto dir = MakeLessonDir({{"$yk.bin", GetParam().bytes}});
  auto run = RunHeadless(dir, "");
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_EQ(run.stderrText,
            "Runtime error 100\n$yk.bin: read past the end at offset " + std::to_string(GetParam().endOffset) + "\n");
  EXPECT_EQ(ExitEvent(run).value("code", -1), 100);
  // Stopped at once: no closing screen, no time passed.
  EXPECT_EQ(ExitEvent(run).value("t", -1), 0);
  EXPECT_EQ(ScreenText(run.LastSnap()).find("QUILLMARK"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Broken,
    ::testing::Values(
        // A body that ends without "#X": the read runs past the end.
        BrokenCase{"BodyWithoutEnd", CompileForTest({"#C1,R5", "text"}), 1112},
        // A body cut in the middle of a line.
        BrokenCase{"BodyCutMidLine", CompileForTest({"#C1,R5", "text", "#X"}).substr(0, 1100 + 5), 1105},
        // A header that promises page entries it does not hold.
        BrokenCase{"HeaderCutShort", std::string("\x03" "CHP\x05\x01\x00", 7), 7}),
    [](const auto& param) { return param.param.name; });

// --- The real binary ---------------------------------------------------------

struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs quillplay with `args` (shell-quoted here), standard input from
// /dev/null, standard output and error to files.
ProcessResult RunQuillplay(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null") {
  auto tmp = MakeLessonDir({});
  std::string cmd = ShellQuote(QUILLPLAY_BIN);
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  cmd += " <" + ShellQuote(stdinPath) + " >" + ShellQuote((tmp / "out").string()) + " 2>" +
         ShellQuote((tmp / "err").string());
  ProcessResult r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFileBytes(tmp / "out");
  r.err = ReadFileBytes(tmp / "err");
  return r;
}

TEST(QuillplayBinary, TruncatedChapterGivesRuntimeError100) {
  auto dir = MakeLessonDir({{"$yk.bin", CompileForTest({"#C1,R5", "text"})}});
  const auto r = RunQuillplay({"--headless", dir.string()});
  EXPECT_EQ(r.status, 100);
  // The first line exactly as the run-time reports it; the second says what.
  EXPECT_EQ(r.err, "Runtime error 100\n$yk.bin: read past the end at offset 1112\n");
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
  auto outDir = MakeLessonDir({});
  auto keys = outDir / "keys.txt";
  std::ofstream(keys) << "snap page\nEnter\nEnter\n";
  auto out = outDir / "run.jsonl";
  const auto r = RunQuillplay({"--headless", "--keys", keys.string(), "--out", out.string(), dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string jsonl = ReadFileBytes(out);
  EXPECT_NE(jsonl.find("\"label\":\"page\""), std::string::npos);
  EXPECT_NE(jsonl.find("Hello"), std::string::npos);
  EXPECT_NE(jsonl.find("\"event\":\"exit\""), std::string::npos);
}

// A FIFO (with no writer) or a device where a chapter is looked for is not
// read (nothing hangs): it counts as missing, and a note on standard error
// says why.
TEST(QuillplayBinary, FifoAndDeviceCountAsMissingAndANoteSaysWhy) {
  auto dir = MakeLessonDir({});
  ASSERT_EQ(mkfifo((dir / "$yk.chp").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "$YK.BIN");
  const auto r = RunQuillplay({"--headless", dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "quillplay: note: $yk.bin is a device, not a lesson file: it counts as missing\n"
            "quillplay: note: $yk.chp is a FIFO, not a lesson file: it counts as missing\n");
}

// A key script larger than the memory there is: one line and status 2, not
// an exception out of main. (Not under the sanitizers, whose shadow memory
// needs more address space than the limit leaves.)
TEST(QuillplayBinary, AKeyScriptTooLargeForMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address space limits do not mix with the address sanitizer";
#else
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#X"})}});
  auto keysDir = MakeLessonDir({});
  const fs::path keys = keysDir / "huge.txt";
  {
    std::ofstream(keys) << "";
  }
  fs::resize_file(keys, 4ull << 30);  // sparse: 4 GB of zero bytes, no disk
  const std::string cmd = "ulimit -v 400000; " + ShellQuote(QUILLPLAY_BIN) + " --headless --keys " +
                          ShellQuote(keys.string()) + " " + ShellQuote(dir.string()) + " >/dev/null 2>" +
                          ShellQuote((keysDir / "err").string());
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(ReadFileBytes(keysDir / "err"), "quillplay: cannot load the key script \"" + keys.string() +
                                          "\": it is too large for the memory there is\n");
#endif
}

struct CliCase {
  std::string name;
  // "@DIR" stands for the lesson directory, "@OUT" for another directory
  // beside it that holds links to the lesson's files and files of its own.
  std::vector<std::string> args;
  int status;
  std::string errHas;
  std::string stdinPath = "/dev/null";
};
std::ostream& operator<<(std::ostream& os, const CliCase& c) { return os << c.name; }

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Cli : public ::testing::TestWithParam<CliCase> {};

TEST_P(Cli, ReportsClearly) {
  const std::string chapter = TextChapter({"#X"});
  auto dir = MakeLessonDir({{"$yk.chp", chapter}, {"bad.txt", "hop hop\n"}, {"keys.txt", "Enter\n"}});
  auto out = MakeLessonDir({{"old.dat", std::string("\x03" "CHP") + std::string(1200, '\0')},
                            {"quiz.Tst", "not yet a test"}, {"keys.txt", "Enter\n"}});
  fs::create_symlink(dir / "$yk.chp", out / "link.json");
  fs::create_symlink(dir / "new.json", out / "dangling.json");
  fs::create_hard_link(dir / "keys.txt", out / "hard.json");
  fs::create_directory_symlink(dir, out / "lesson");
  const auto before = Entries(dir);
  auto expand = [&](std::string a) {
    for (size_t p; (p = a.find("@DIR")) != std::string::npos;) a.replace(p, 4, dir.string());
    for (size_t p; (p = a.find("@OUT")) != std::string::npos;) a.replace(p, 4, out.string());
    return a;
  };
  std::vector<std::string> args;
  for (const auto& a : GetParam().args) args.push_back(expand(a));
  const auto r = RunQuillplay(args, GetParam().stdinPath);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_NE(r.err.find(expand(GetParam().errHas)), std::string::npos) << r.err;
  // Every failure is one line, and it starts with the program's name.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
  EXPECT_EQ(r.err.rfind("quillplay: ", 0), 0u) << r.err;
  // No lesson file, and no key script, is ever written; nothing is created
  // in the lesson directory.
  EXPECT_EQ(ReadFileBytes(dir / "$yk.chp"), chapter);
  EXPECT_EQ(ReadFileBytes(dir / "keys.txt"), "Enter\n");
  EXPECT_EQ(Entries(dir), before);
  EXPECT_EQ(ReadFileBytes(out / "old.dat").substr(0, 4), "\x03" "CHP");
  EXPECT_EQ(ReadFileBytes(out / "quiz.Tst"), "not yet a test");
  EXPECT_EQ(ReadFileBytes(out / "keys.txt"), "Enter\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cli,
    ::testing::Values(
        CliCase{"NotATerminal", {"@DIR"}, 2, "quillplay: standard output is not a terminal; use --headless"},
        CliCase{"NoSuchDirectory", {"--headless", "@DIR/nowhere"}, 2, "nowhere is not a lesson directory (no such directory)"},
        CliCase{"AFileAsTheLessonDirectory", {"--headless", "@DIR/bad.txt"}, 2, "bad.txt is a file, not a lesson directory"},
        CliCase{"MissingKeyScript", {"--headless", "--keys", "@DIR/none.txt", "@DIR"}, 2,
                "cannot open the key script \"@DIR/none.txt\": No such file or directory"},
        CliCase{"KeyScriptIsADirectory", {"--headless", "--keys", "@OUT", "@DIR"}, 2, ": Is a directory"},
        CliCase{"KeyScriptFromAStandardInputThatFails", {"--headless", "--keys", "-", "@DIR"}, 2,
                "cannot read the key script from standard input: Is a directory", "/"},
        CliCase{"BadKeyScript", {"--headless", "--keys", "@DIR/bad.txt", "@DIR"}, 2, "key script line 1"},
        CliCase{"KeysWithoutHeadless", {"--keys", "k.txt", "@DIR"}, 2, "--headless"},
        CliCase{"VolumeOutOfRange", {"--headless", "--volume", "200", "@DIR"}, 2, "--volume"},
        CliCase{"VolumeNotANumber", {"--headless", "--volume", "loud", "@DIR"}, 2, "--volume"},
        CliCase{"BadBlink", {"--headless", "--blink", "fast", "@DIR"}, 2, "--blink"},
        CliCase{"FontWithoutWindow", {"--font", "@DIR/bad.txt", "@DIR"}, 2, "--window"},
        CliCase{"TwoLessonDirectories", {"--headless", "@DIR", "@OUT"}, 2, "@OUT"},
        // A folder without a first chapter in either form is no lesson:
        // nothing is played, nothing written.
        CliCase{"AFolderWithoutALesson", {"--headless", "@OUT"}, 2,
                "quillplay: @OUT holds no lesson: the player starts with $yk.chp or $yk.bin"},
        CliCase{"NegativeMaxTime", {"--headless", "--max-time", "-5", "@DIR"}, 2,
                "quillplay: --max-time must be a whole number of milliseconds, 0 or more"},
        CliCase{"FractionalMaxTime", {"--headless", "--max-time", "1.5", "@DIR"}, 2,
                "--max-time must be a whole number of milliseconds, 0 or more"},
        CliCase{"HugeMaxTime", {"--headless", "--max-time", "1e400", "@DIR"}, 2,
                "--max-time must be a whole number of milliseconds, 0 or more"},
        CliCase{"BadCommandTimeout", {"--headless", "--command-timeout", "soon", "@DIR"}, 2,
                "--command-timeout must be a whole number of milliseconds, 0 or more"},
        CliCase{"AllowAndNoCommands", {"--headless", "--allow-commands", "--no-commands", "@DIR"}, 2, "excludes"},
        CliCase{"OutOverALessonFile", {"--headless", "--out", "@DIR/$yk.chp", "@DIR"}, 2, "inside the lesson directory"},
        CliCase{"OutCreatingACompiledFormBesideTheText", {"--headless", "--out", "@DIR/$YK.BIN", "@DIR"}, 2,
                "inside the lesson directory"},
        CliCase{"OutThroughALinkedDirectory", {"--headless", "--out", "@OUT/lesson/run.json", "@DIR"}, 2,
                "inside the lesson directory"},
        CliCase{"OutThroughASymbolicLink", {"--headless", "--out", "@OUT/link.json", "@DIR"}, 2,
                "inside the lesson directory"},
        CliCase{"OutThroughADanglingLink", {"--headless", "--out", "@OUT/dangling.json", "@DIR"}, 2,
                "is a link to a file that does not exist"},
        CliCase{"OutThroughAHardLink", {"--headless", "--out", "@OUT/hard.json", "@DIR"}, 2, "the lesson's keys.txt"},
        CliCase{"OutOverALessonFileElsewhere", {"--headless", "--out", "@OUT/quiz.Tst", "@DIR"}, 2, "is a lesson file"},
        CliCase{"OutOverAFileWithASignature", {"--headless", "--out", "@OUT/old.dat", "@DIR"}, 2,
                "begins with a kind signature"},
        CliCase{"OutOverTheKeyScript", {"--headless", "--keys", "@OUT/keys.txt", "--out", "@OUT/keys.txt", "@DIR"},
                2, "would write over the key script"},
        CliCase{"OutInNoDirectory", {"--headless", "--out", "@OUT/none/run.jsonl", "@DIR"}, 2,
                "cannot write --out @OUT/none/run.jsonl: No such file or directory"},
        CliCase{"OutOnAFullDevice", {"--headless", "--out", "/dev/full", "@DIR"}, 74,
                "quillplay: cannot write the output to /dev/full: No space left on device"},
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
