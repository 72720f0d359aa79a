// The quillmark binary: exit statuses, messages, default names, and that no
// input is ever written over and no output is left half-written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "authoring/authoring_support.h"
#include "support/chapter_writer.h"

namespace quill::authoring::test {
namespace {

using quill::test::TempLesson;

TEST(Cli, CompileDecompileUnpackBuildWithDefaultNames) {
  TempLesson d;
  // The chapter names animals in small letters while the file is ANIMALS.QIZ; the clean compile
  // below depends on that lookup ignoring case.
  d.Write("$yk.chp", "Hello\n#QT,Q,animals\n#X\n");
  d.Write("ANIMALS.QIZ", S(BuildSample(kQuizSource)));
  auto r = RunQuillmark("compile '$yk.chp'", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The literal is split because a hex escape takes in as many hex digits as follow it: unsplit,
  // the C of CHP would become part of the escape.
  EXPECT_EQ(d.Read("$yk.bin").substr(0, 4), "\x03" "CHP");

  std::filesystem::create_directory(d.Dir() / "back");
  r = RunQuillmark("decompile '$yk.bin' -o 'back/$yk.chp'", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.Read("back/$yk.chp"), "Hello\n#QT,Q,animals\n#X\n");
  // The block comes out under the name used in the chapter's #QT line, not under the case of the
  // file it was compiled from; its bytes are unchanged.
  EXPECT_EQ(d.Read("back/animals.QIZ"), d.Read("ANIMALS.QIZ"));

  r = RunQuillmark("unpack ANIMALS.QIZ", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(d.Read("ANIMALS.QIZ.yaml").find("kind: quiz"), std::string::npos);
  // Moving the original aside means build has to create ANIMALS.QIZ itself, and the comparison is
  // with the old bytes rather than with the file against itself.
  std::filesystem::rename(d.Dir() / "ANIMALS.QIZ", d.Dir() / "original.QIZ");
  // The default output is the source name without .yaml, so ANIMALS.QIZ.yaml gives ANIMALS.QIZ
  // again.
  r = RunQuillmark("build ANIMALS.QIZ.yaml", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.Read("ANIMALS.QIZ"), d.Read("original.QIZ"));
  // A source named without the kind's extension gets it.
  std::filesystem::copy(d.Dir() / "ANIMALS.QIZ.yaml", d.Dir() / "zoo.yaml");
  ASSERT_EQ(RunQuillmark("build zoo.yaml", d.Dir()).status, 0);
  EXPECT_EQ(d.Read("zoo.QIZ"), d.Read("original.QIZ"));
}

// Help, hypertext and screen files are named as the player reads them; a
// lesson folder is built from its sources, a file at a time only where it
// is stale, and --check names what is stale without writing.
TEST(Cli, BuildNamesFilesAsThePlayerReadsThemAndBuildsAFolder) {
  TempLesson d;
  d.Write("help.yaml", kHelpSource);
  d.Write("words.yaml", kHyperSource);
  d.Write("lib.yaml", kScreensSource);
  // The screen library depends on a.img: replacing that image further down makes SCREENS.SCR stale
  // although lib.yaml is untouched.
  d.Write("a.img", S(ImageA()));
  d.Write("b.img", S(ImageB()));
  d.Write("animals.yaml", kQuizSource);
  d.Write("$yk.chp", "Hello\n#QT,Q,animals\n#X\n");
  // Building the help file alone first leaves one output up to date, so the folder check that
  // follows must pass over it and list the other three.
  auto r = RunQuillmark("build help.yaml", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "built $yk.hlp from help.yaml\n");
  EXPECT_EQ(d.Read("$yk.hlp"), S(BuildSample(kHelpSource)));

  // Stale files are reported on standard output with status 1, in the order of their sources:
  // animals, lib, words. The chapter is not listed, as there is no $yk.bin beside it yet.
  r = RunQuillmark("build --check .", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "./animals.QIZ: stale (build it from ./animals.yaml)\n"
                   "./SCREENS.SCR: stale (build it from ./lib.yaml)\n./$yk.hyp: stale (build it from ./words.yaml)\n");
  EXPECT_FALSE(std::filesystem::exists(d.Dir() / "SCREENS.SCR")) << "--check writes nothing";

  r = RunQuillmark("build .", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "built ./animals.QIZ from ./animals.yaml\nbuilt ./SCREENS.SCR from ./lib.yaml\n"
                   "built ./$yk.hyp from ./words.yaml\n");
  EXPECT_EQ(d.Read("$yk.hyp"), S(BuildSample(kHyperSource)));
  EXPECT_EQ(d.Read("SCREENS.SCR"), S(BuildSample(kScreensSource)));
  r = RunQuillmark("build --check .", d.Dir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");

  // A compiled chapter beside its text form is built too; an edited image
  // makes its library stale.
  ASSERT_EQ(RunQuillmark("compile '$yk.chp'", d.Dir()).status, 0);
  // The chapter takes part in the folder build only now that $yk.bin exists. The edit changes its
  // text alone; the quiz it names stays as it was.
  d.Write("$yk.chp", "Hello again\n#QT,Q,animals\n#X\n");
  d.Write("a.img", S(ImageB()));
  r = RunQuillmark("build --check .", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "./$yk.bin: stale (build it from ./$yk.chp)\n./SCREENS.SCR: stale (build it from ./lib.yaml)\n");
  r = RunQuillmark("build .", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "built ./$yk.bin from ./$yk.chp\nbuilt ./SCREENS.SCR from ./lib.yaml\n");
  // With nothing stale, a plain build says so in one line, whereas --check above printed nothing
  // at all.
  r = RunQuillmark("build .", d.Dir());
  EXPECT_EQ(r.out, ".: every file is up to date\n");

  // A file is found blind to case, as the player finds it: it is rebuilt
  // under its own name, never joined by one that differs in case.
  d.Write("ZOO.QIZ", "old");
  d.Write("zoo.yaml", kQuizSource);
  r = RunQuillmark("build .", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "built ./ZOO.QIZ from ./zoo.yaml\n");
  EXPECT_EQ(d.Read("ZOO.QIZ"), S(BuildSample(kQuizSource)));
  // This holds only on a file system that tells case apart; elsewhere zoo.QIZ would be found as
  // ZOO.QIZ.
  EXPECT_FALSE(std::filesystem::exists(d.Dir() / "zoo.QIZ"));

  // Two sources of one file are refused before anything is written.
  d.Write("more-help.yaml", kHelpSource);
  // Help output has one fixed name whatever its source is called, so help.yaml and more-help.yaml
  // both lead to $yk.hlp.
  r = RunQuillmark("build .", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "./$yk.hlp: error: is built from both ./help.yaml and ./more-help.yaml; keep one of them\n");
}

TEST(Cli, ScreenImagesGoBesideTheSource) {
  TempLesson d;
  d.Write("SCREENS.SCR", S(BuildSample(kScreensSource)));
  std::filesystem::create_directory(d.Dir() / "src");
  // The images are numbered after the library, SCREENS-01 and so on, while the YAML file takes the
  // name given with -o. Both land in src, not in the working directory.
  auto r = RunQuillmark("unpack SCREENS.SCR -o src/screens.yaml", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  // The expected names are in byte order, where capitals come before small letters, so
  // screens.yaml is last.
  EXPECT_EQ(FilesIn(d.Dir() / "src"),
            (std::vector<std::string>{"SCREENS-01.img", "SCREENS-02.img", "SCREENS-03.img", "screens.yaml"}));
  // The command runs in the parent folder, so this succeeds only if image names are resolved
  // against the folder of the source; the -o path is still relative to the working directory.
  r = RunQuillmark("build src/screens.yaml -o again.SCR", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.Read("again.SCR"), d.Read("SCREENS.SCR"));
  std::filesystem::remove(d.Dir() / "src" / "SCREENS-02.img");
  r = RunQuillmark("build src/screens.yaml -o again.SCR", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("src/screens.yaml:6:1: error: the image src/SCREENS-02.img is missing"), std::string::npos) << r.err;
}

TEST(Cli, ErrorsNameTheFileAndLeaveNoOutputBehind) {
  TempLesson d;
  d.Write("bad.chp", "fine\n#QM,A,12,1\nx\n@1\n#X\n");
  // Cutting the menu at 100 bytes ends it inside a heading line. The expected offset is 87, so the
  // reported place is not simply the end of the file.
  d.Write("trunc.MNU", S(BuildSample(kMenuSource)).substr(0, 100));
  // The open bracket is never closed, so the parser gives up after the last line: a file of two
  // lines yields an error at 3:1.
  d.Write("bad.yaml", "kind: menu\ntitle: [\n");
  struct Case {
    std::string args, message;
  };
  // The messages are beginnings of the error output. Those ending in a newline pin the whole first
  // line, the others leave its tail open.
  const std::vector<Case> cases = {
      {"compile bad.chp", "bad.chp:2:1: error: question number 12; question numbers are 0 to 9\n"},
      {"compile nothere.chp", "nothere.chp: error: no such file\n"},
      {"unpack trunc.MNU", "trunc.MNU: error: offset 87: the file ends inside the second heading line"},
      {"info trunc.MNU", "trunc.MNU: error: offset 87:"},
      {"build bad.yaml", "bad.yaml:3:1: error: not valid YAML"},
      {"decompile bad.chp", "bad.chp: error: offset 0: not a compiled chapter"},
      {"lint nowhere", "nowhere: error: not a lesson directory"},
  };
  // Comparing the complete list of names before and after each command catches a stray temporary
  // file as well as a partial output.
  auto before = FilesIn(d.Dir());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = RunQuillmark(c.args, d.Dir());
    EXPECT_EQ(r.status, 1);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FilesIn(d.Dir()), before);
  }
}

TEST(Cli, AnInputIsNeverWrittenOver) {
  TempLesson d;
  d.Write("a.chp", "Hello\n#X\n");
  d.Write("q.yaml", kQuizSource);
  d.Write("q.QIZ", S(BuildSample(kQuizSource)));
  d.Write("c.bin", quill::test::CompileForTest({"x", "#X"}));
  // The second case spells the same file another way, so comparing the two arguments as strings
  // would not notice that input and output coincide.
  const std::vector<std::string> cases = {"compile a.chp -o a.chp", "compile a.chp -o ./A/../a.chp",
                                          "build q.yaml -o q.yaml", "unpack q.QIZ -o q.QIZ",
                                          "decompile c.bin -o c.bin"};
  // The path ./A/../a.chp resolves only if A exists, so the folder must be made before the
  // commands run.
  std::filesystem::create_directory(d.Dir() / "A");
  for (const auto& args : cases) {
    SCOPED_TRACE(args);
    auto r = RunQuillmark(args, d.Dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("refusing to write over an input file"), std::string::npos) << r.err;
  }
  EXPECT_EQ(d.Read("a.chp"), "Hello\n#X\n");
  EXPECT_EQ(d.Read("q.yaml"), kQuizSource);
  EXPECT_EQ(d.Read("c.bin"), quill::test::CompileForTest({"x", "#X"}));
}

// Every refusal of a chapter, in line order, in the one diagnostic format;
// the same as JSON objects with --format json.
TEST(Cli, CompileReportsEveryErrorInLineOrder) {
  TempLesson d;
  // The lines are numbered from 1: a bad question number on 2, the second @Q1 on 4, a missing quiz
  // on 5 and 121 characters on 6. The repeated label is reported at its second use and refers back
  // to the first.
  d.Write("many.chp", "@Q1\n#QM,A,12,1\nx\n@Q1\n#QT,Q,NONE\n" + std::string(121, 'y') + "\n#X\n");
  auto r = RunQuillmark("compile many.chp", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "many.chp:2:1: error: question number 12; question numbers are 0 to 9\n"
            "many.chp:4:1: error: label @Q1 is used twice (first at line 1)\n"
            "many.chp:5:1: error: NONE.QIZ is missing (looked for in .)\n"
            "many.chp:6:1: error: the line has 121 characters; at most 120 fit\n");
  EXPECT_FALSE(std::filesystem::exists(d.Dir() / "many.bin"));
  r = RunQuillmark("compile --format json many.chp", d.Dir());
  EXPECT_EQ(r.status, 1);
  // Only the first object is compared in full; the newline count below shows that the four errors
  // take one line each.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            R"({"file":"many.chp","line":2,"column":1,"severity":"error","message":"question number 12; question numbers are 0 to 9"})");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 4);
}

TEST(Cli, LintWritesJsonForTools) {
  TempLesson d;
  d.Write("$yk.chp", "#Uls\n#MNONE\n#X\n");
  // Lint findings go to standard output, and one error among the warnings is enough for status 1.
  // The file is printed as $yk.chp, without the ./ that build puts before names in a folder.
  auto r = RunQuillmark("lint --format json .", d.Dir());
  EXPECT_EQ(r.status, 1);
  // The raw string needs the j delimiter because the message itself contains a closing parenthesis
  // followed by a quote, which would end a plain one.
  EXPECT_EQ(r.out,
            R"j({"file":"$yk.chp","line":1,"column":1,"severity":"warning","message":"host command \"ls \": it runs on the reader's machine (only if they agree, or with --allow-commands)"})j"
            "\n"
            R"({"file":"$yk.chp","line":2,"column":1,"severity":"error","message":"NONE.MNU is missing"})"
            "\n");
  // The format option is accepted before the subcommand too. An error about the file as a whole
  // has no place in it, so line and column are null rather than 0, and it goes to standard error.
  r = RunQuillmark("--format json info nothere.bin", d.Dir());
  EXPECT_EQ(r.err, R"({"file":"nothere.bin","line":null,"column":null,"severity":"error","message":"no such file"})" "\n");
}

TEST(Cli, DecompileAndUnpackKeepAnAuthorsDifferingFilesUnlessForced) {
  TempLesson d;
  d.Write("c.bin", quill::test::CompileForTest({"new text", "#X"}));
  d.Write("c.chp", "my own edits\n#X\n");
  // The output defaults to c.chp, which already exists with other text; the refusal has to leave
  // those edits in place.
  auto r = RunQuillmark("decompile c.bin", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("c.chp: error: exists and differs from what would be written; use --force"), std::string::npos)
      << r.err;
  EXPECT_EQ(d.Read("c.chp"), "my own edits\n#X\n");
  EXPECT_EQ(RunQuillmark("decompile c.bin --force", d.Dir()).status, 0);
  EXPECT_EQ(d.Read("c.chp"), "new text\n#X\n");
  // Identical files are simply left as they are.
  EXPECT_EQ(RunQuillmark("decompile c.bin", d.Dir()).status, 0);

  d.Write("m.MNU", S(BuildSample(kMenuSource)));
  // Unpack follows the same rule for its default output, m.MNU.yaml, even when the file there
  // holds nothing but a comment.
  d.Write("m.MNU.yaml", "# my notes\n");
  EXPECT_EQ(RunQuillmark("unpack m.MNU", d.Dir()).status, 1);
  EXPECT_EQ(d.Read("m.MNU.yaml"), "# my notes\n");
}

TEST(Cli, LintExitStatusAndOutput) {
  TempLesson d;
  d.Write("$yk.chp", "Hello\n#X\n");
  auto r = RunQuillmark("lint .", d.Dir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = RunQuillmark("lint", d.Dir());  // the current directory
  EXPECT_EQ(r.status, 0);
  d.Write("$yk.chp", "#Uls\n#X\n");
  r = RunQuillmark("lint", d.Dir());
  EXPECT_EQ(r.status, 0);  // warnings only
  EXPECT_EQ(r.out,
            "$yk.chp:1:1: warning: host command \"ls \": it runs on the reader's machine (only if they "
            "agree, or with --allow-commands)\n");
  // A missing menu is an error, not a warning, and that alone moves the status from 0 to 1.
  d.Write("$yk.chp", "#MNONE\n#X\n");
  r = RunQuillmark("lint", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "$yk.chp:1:1: error: NONE.MNU is missing\n");
}

TEST(Cli, InfoNamesTheKindOfEveryFile) {
  TempLesson d;
  d.Write("m.MNU", S(BuildSample(kMenuSource)));
  d.Write("q.QIZ", S(BuildSample(kQuizSource)));
  d.Write("t.TST", S(BuildSample(kTestSource)));
  d.Write("h.hlp", S(BuildSample(kHelpSource)));
  d.Write("y.hyp", S(BuildSample(kHyperSource)));
  d.Write("s.SCR", S(BuildSample(kScreensSource)));
  d.Write("c.bin", quill::test::CompileForTest({"@Q0", "#QM,A,0,1", "x", "@1", "%", "#X"}));
  // The counts expected for this file follow from its four lines: Hello is the one text line, %
  // the one page mark, and #W and #X the two commands.
  d.Write("c.chp", "Hello\n%\n#W\n#X\n");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"m.MNU", "m.MNU: chapter menu (MNU)\n  title \"The tour\""},
      {"q.QIZ", "q.QIZ: matching quiz (QIZ)\n  title \"Animals\", marking 2 (two tries)\n  3 pairs"},
      {"t.TST", "t.TST: multiple-choice test (TST)\n  title \"Test one\", marking 3 (one try), with a general hint\n"
                "  3 questions:\n    1. \"2 + 2 =\"  [3 choices, right: \"4\"]"},
      {"h.hlp", "h.hlp: help file (HLP), 3 entries\n  1. \"Moving on\" at 110: 2 x 23, 2 lines\n"},
      {"y.hyp", "y.hyp: hypertext file (HYP), 2 entries"},
      {"s.SCR", "s.SCR: screen library (SCR), 3 screens\n  1. \"TITLE\" at 4000\n"},
      {"c.bin", "c.bin: compiled chapter (CHP), "},
      {"c.chp", "c.chp: text chapter\n  4 lines: 1 text, 1 page marks\n  commands: #W x1 #X x1\n"},
  };
  for (const auto& [file, start] : cases) {
    SCOPED_TRACE(file);
    auto r = RunQuillmark("info " + file, d.Dir());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(start, 0), 0u) << r.out;
  }
  // These numbers are byte offsets in the compiled file, so changing the lines compiled into c.bin
  // above means working them out again. The chapter has a @Q0 label but no @C0, which shows as 0.
  auto r = RunQuillmark("info c.bin", d.Dir());
  EXPECT_NE(r.out.find("page table: 1 entries\n    1@1121\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0: @Q 1104, @C 0, answers 1119\n"), std::string::npos) << r.out;
}

TEST(Cli, HelpAndVersion) {
  TempLesson d;
  for (const std::string cmd : {"compile", "decompile", "unpack", "build", "lint", "info"}) {
    SCOPED_TRACE(cmd);
    auto r = RunQuillmark(cmd + " --help", d.Dir());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << r.out;
  }
  auto r = RunQuillmark("--version", d.Dir());
  EXPECT_EQ(r.status, 0);
  // The version is pinned exactly, so this line has to change together with the program's version.
  EXPECT_EQ(r.out, "quillmark 0.1.0\n");
}

// Usage errors exit 2, as the player's do, and an unknown subcommand is
// named.
TEST(Cli, UsageErrorsExit2AndNameTheUnknownSubcommand) {
  TempLesson d;
  struct Case {
    std::string args, message;
  } cases[] = {
      {"frobnicate x", "quillmark: \"frobnicate\" is not a subcommand (one of compile, decompile, unpack, build, "
                       "lint, info, new, render, screen, preview); try --help\n"},
      {"", "A subcommand is required"},
      {"compile", "CHAPTER is required"},
      {"compile a.chp --bogus", "--bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = RunQuillmark(c.args, d.Dir());
    EXPECT_EQ(r.status, 2);
    // The text may stand anywhere in the line, since most of the cases leave out the program's
    // name; the prefix is checked separately below.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // One line, starting with the program's name.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("quillmark: ", 0), 0u) << r.err;
  }
}

// An existing output that is not a regular file is never replaced: a
// terminal, a pipe or a character device is written into; anything else is
// refused. An input that is not a regular file is refused, never waited on.
TEST(Cli, OutputsAndInputsThatAreNotRegularFiles) {
  TempLesson d;
  d.Write("a.chp", "Hello\n#X\n");
  const std::string compiled = quill::test::CompileForTest({"Hello", "#X"});
  auto r = RunQuillmark("compile a.chp -o /dev/null", d.Dir());
  EXPECT_EQ(r.status, 0) << r.err;
  // If the output were put in place by a rename, a run with enough rights would turn /dev/null
  // into a regular file. The mode shows it is still a character device.
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // Writes to /dev/full fail with ENOSPC, which exercises a failed write without filling a disk.
  r = RunQuillmark("compile a.chp -o /dev/full", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "/dev/full: error: write failed: No space left on device\n");

  const auto fifo = d.Dir() / "out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::string got;
  // Opening a FIFO for writing blocks until something opens it for reading, so the reader must be
  // running before the command starts. It reads until the command closes its end.
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  r = RunQuillmark("compile a.chp -o out.fifo", d.Dir());
  // The join comes before got is read, since the thread is still filling it until then.
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(got, compiled);
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still a FIFO";

  // Nothing writes to the FIFO now, so a command that simply opened it for reading would hang here
  // instead of failing.
  r = RunQuillmark("info out.fifo", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "out.fifo: error: is a FIFO, not a regular file; only files are read\n");
  r = RunQuillmark("compile out.fifo", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is a FIFO, not a regular file"), std::string::npos) << r.err;
}

// A replaced output keeps its permissions.
TEST(Cli, AReplacedOutputKeepsItsPermissions) {
  TempLesson d;
  d.Write("a.chp", "Hello\n#X\n");
  d.Write("a.bin", "old");
  // The mode 0640 differs from the 0644 a new file gets under the common umask of 022, so an
  // output created afresh without copying the mode would show up.
  ASSERT_EQ(chmod((d.Dir() / "a.bin").c_str(), 0640), 0);
  auto r = RunQuillmark("compile a.chp", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat((d.Dir() / "a.bin").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(d.Read("a.bin"), quill::test::CompileForTest({"Hello", "#X"}));
}

// A lesson someone sent is inspected in its own folder: links planted under
// the names the commands write, dangling or not, are never written through.
// Without --force the command refuses in one line and writes nothing; with
// it the link itself is replaced by the output and its target is untouched.
TEST(Cli, PlantedLinksAreNeverWrittenThrough) {
  struct Case {
    const char* command;
    const char* link;  // the output name planted as a link
  };
  const Case cases[] = {
      {"decompile '$yk.bin'", "$yk.chp"},
      {"decompile '$yk.bin'", "animals.QIZ"},  // a block file beside it
      {"compile '$yk.chp'", "$yk.bin"},
      {"unpack ANIMALS.QIZ", "ANIMALS.QIZ.yaml"},
      {"build zoo.yaml", "zoo.QIZ"},
  };
  for (const Case& c : cases) {
    // Both kinds matter because an existence check follows links: over a dangling one it reports
    // that the name is free, and a plain open for writing would then create the target.
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(c.command) + " over " + c.link + (dangling ? " (dangling)" : ""));
      TempLesson outside;
      const auto secret = outside.Dir() / "authorized_keys";
      if (!dangling) outside.Write("authorized_keys", "ssh-ed25519 AAAA keep me\n");
      TempLesson d;
      d.Write("$yk.chp", "Hello\n#QT,Q,animals\n#X\n");
      d.Write("ANIMALS.QIZ", S(BuildSample(kQuizSource)));
      d.Write("zoo.yaml", kQuizSource);
      ASSERT_EQ(RunQuillmark("compile '$yk.chp' -o '$yk.bin'", d.Dir()).status, 0);
      // Creating a symlink fails if the name is taken, so a file already there goes first;
      // removing a name that does not exist does no harm.
      std::filesystem::remove(d.Dir() / c.link);
      std::filesystem::create_symlink(secret, d.Dir() / c.link);
      const auto before = FilesIn(d.Dir());

      auto r = RunQuillmark(c.command, d.Dir());
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, std::string(c.link) +
                           ": error: is a symbolic link; it is never written through (--force replaces the link itself)\n");
      EXPECT_EQ(FilesIn(d.Dir()), before) << "nothing is written when one output is refused";
      // The check follows the path outside the lesson: a target that was absent must still be
      // absent, and one that was there must not have been removed.
      EXPECT_EQ(std::filesystem::exists(secret), !dangling);
      if (!dangling) {
        EXPECT_EQ(outside.Read("authorized_keys"), "ssh-ed25519 AAAA keep me\n");
      }

      r = RunQuillmark(std::string(c.command) + " --force", d.Dir());
      EXPECT_EQ(r.status, 0) << r.err;
      // Both checks are needed, because is_regular_file follows links and would also accept a link
      // to a regular file.
      EXPECT_FALSE(std::filesystem::is_symlink(d.Dir() / c.link)) << "the link itself is replaced";
      EXPECT_TRUE(std::filesystem::is_regular_file(d.Dir() / c.link));
      EXPECT_EQ(std::filesystem::exists(secret), !dangling) << "nothing is created outside the folder";
      if (!dangling) {
        EXPECT_EQ(outside.Read("authorized_keys"), "ssh-ed25519 AAAA keep me\n");
      }
      // Listing the outside folder also catches a temporary file created next to the link's
      // target.
      EXPECT_EQ(FilesIn(outside.Dir()),
                dangling ? std::vector<std::string>{} : std::vector<std::string>{"authorized_keys"});
    }
  }
}

// Devices and pipes, and links to them, are written into in place.
TEST(Cli, OutputsThatAreDevicesOrPipesAreWrittenInPlace) {
  TempLesson d;
  d.Write("a.chp", "Hello\n#X\n");
  d.Write("ANIMALS.QIZ", S(BuildSample(kQuizSource)));
  const std::string compiled = quill::test::CompileForTest({"Hello", "#X"});
  // The test reads the command's standard output through a pipe.
  auto r = RunQuillmark("compile a.chp -o /dev/stdout", d.Dir());
  EXPECT_EQ(r.status, 0) << r.err;
  // Exact equality means that no status text is mixed into the output when it goes to standard
  // output.
  EXPECT_EQ(r.out, compiled);
  r = RunQuillmark("unpack ANIMALS.QIZ -o /dev/null", d.Dir());
  EXPECT_EQ(r.status, 0) << r.err;
  r = RunQuillmark("unpack ANIMALS.QIZ -o /dev/stdout", d.Dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("kind: quiz"), std::string::npos) << r.out;
  // Unlike a link to an ordinary file, a link to a device at the default output name is accepted
  // without --force and stays a link.
  std::filesystem::create_symlink("/dev/null", d.Dir() / "a.bin");
  r = RunQuillmark("compile a.chp", d.Dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(d.Dir() / "a.bin"));
}

// Ended by SIGINT or SIGTERM at any moment, a write leaves the old output or
// the new one, whole, and no temporary file.
TEST(Cli, AnInterruptedWriteLeavesNoTemporaryBehind) {
  TempLesson d;
  std::string text;
  // A long chapter gives the command more work, and so a wider span in which a signal can arrive
  // before it finishes.
  for (int i = 0; i < 3000; ++i) text += "A line of text to compile, number " + std::to_string(i) + "\n";
  text += "#X\n";
  d.Write("big.chp", text);
  // An undisturbed run under another name supplies the bytes that a completed write must match.
  ASSERT_EQ(RunQuillmark("compile big.chp -o ref.bin", d.Dir()).status, 0);
  const std::string ref = d.Read("ref.bin");
  d.Write("big.bin", "old");
  // The fixed seed repeats the same sequence of delays in each run of the test, though where the
  // signal lands still depends on scheduling.
  std::mt19937 random(12345);
  for (int i = 0; i < 40; ++i) {
    // The command is started directly, without a shell, so that pid is its own process and the
    // signal reaches it.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit if chdir or execl fails, so it does not run the test
    // program's exit handlers or flush its copied buffers.
    if (pid == 0) {
      if (chdir(d.Dir().c_str()) != 0) _exit(90);
      execl(QUILLMARK_BIN, QUILLMARK_BIN, "compile", "big.chp", static_cast<char*>(nullptr));
      _exit(91);
    }
    // The delay is 0 to 7999 microseconds, so a signal may come before the program has started,
    // during its work or after it has ended.
    usleep(static_cast<useconds_t>(random() % 8000));
    // Even runs get SIGTERM and odd ones SIGINT. The child has not been waited for yet, so its pid
    // is still reserved and a late signal cannot hit another process.
    kill(pid, i % 2 ? SIGINT : SIGTERM);
    int status = 0;
    // The folder is inspected only after the child is gone; before that, a temporary file could
    // rightly still be there.
    waitpid(pid, &status, 0);
    const std::string now = d.Read("big.bin");
    // The file is not reset between runs: once one run completes, big.bin equals ref, and later
    // runs replace it with the same bytes.
    EXPECT_TRUE(now == "old" || now == ref) << "run " << i << ": " << now.size() << " bytes";
    EXPECT_EQ(FilesIn(d.Dir()), (std::vector<std::string>{"big.bin", "big.chp", "ref.bin"})) << "run " << i;
  }
}

// In a directory deeper than PATH_MAX no canonical path can be made: lint and
// compile work on the relative names as they stand.
TEST(Cli, LintAndCompileInADirectoryDeeperThanPathMax) {
  TempLesson d;
  // This test changes the working directory of the test process itself, so the starting one is
  // kept and restored at the end for the tests that follow.
  const auto start = std::filesystem::current_path();
  const std::string part(200, 'd');
  constexpr int kLevels = 25;
  ASSERT_EQ(chdir(d.Dir().c_str()), 0);
  // Each level adds 201 bytes with its slash, so 25 levels make 5025, beyond Linux's PATH_MAX of
  // 4096. A single call with the full path would fail, hence one short relative step at a time.
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
    ASSERT_EQ(chdir(part.c_str()), 0);
  }
  {
    std::ofstream("$yk.chp") << "Hello\n#X\n";
  }
  // A runner of its own, because RunQuillmark takes a directory path and this one would be too
  // long; a child of popen simply inherits the working directory. Standard error is merged into
  // the output.
  auto run = [](const std::string& args) {
    const std::string cmd = std::string("'") + QUILLMARK_BIN + "' " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // If popen fails, st is -1, which does not count as a normal exit, so the pair carries -1 and
    // the comparison fails instead of crashing.
    const int st = p ? pclose(p) : -1;
    return std::pair{WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
  };
  EXPECT_EQ(run("lint ."), std::pair(0, std::string()));
  EXPECT_EQ(run("compile '$yk.chp' -o out.bin"), std::pair(0, std::string()));
  EXPECT_EQ(run("compile '$yk.chp' -o '$yk.chp'").second, "$yk.chp: error: refusing to write over an input file\n");
  // The files go first, since rmdir removes only empty directories; the loop then climbs one level
  // at a time and deletes the folder it has just left.
  for (const char* f : {"$yk.chp", "out.bin"}) EXPECT_EQ(unlink(f), 0) << f;
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(part.c_str()), 0);
  }
  std::filesystem::current_path(start);
}

}  // namespace
}  // namespace quill::authoring::test
