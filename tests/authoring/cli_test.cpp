// The quillmark binary: exit statuses, messages, default names, and that no
// input is ever written over and no output is left half-written.
#include <gtest/gtest.h>

#include "authoring/authoring_support.h"
#include "support/chapter_writer.h"

namespace quill::authoring::test {
namespace {

using quill::test::TempLesson;

TEST(Cli, CompileDecompileUnpackBuildWithDefaultNames) {
  TempLesson d;
  d.Write("$yk.chp", "Hello\n#QT,Q,animals\n#X\n");
  d.Write("ANIMALS.QIZ", S(BuildSample(kQuizSource)));
  auto r = RunQuillmark("compile '$yk.chp'", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(d.Read("$yk.bin").substr(0, 4), "\x03" "CHP");

  std::filesystem::create_directory(d.Dir() / "back");
  r = RunQuillmark("decompile '$yk.bin' -o 'back/$yk.chp'", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.Read("back/$yk.chp"), "Hello\n#QT,Q,animals\n#X\n");
  EXPECT_EQ(d.Read("back/animals.QIZ"), d.Read("ANIMALS.QIZ"));

  r = RunQuillmark("unpack ANIMALS.QIZ", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(d.Read("ANIMALS.QIZ.yaml").find("kind: quiz"), std::string::npos);
  std::filesystem::rename(d.Dir() / "ANIMALS.QIZ", d.Dir() / "original.QIZ");
  r = RunQuillmark("build ANIMALS.QIZ.yaml", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.Read("ANIMALS.QIZ"), d.Read("original.QIZ"));
  // A source named without the kind's extension gets it.
  std::filesystem::copy(d.Dir() / "ANIMALS.QIZ.yaml", d.Dir() / "zoo.yaml");
  ASSERT_EQ(RunQuillmark("build zoo.yaml", d.Dir()).status, 0);
  EXPECT_EQ(d.Read("zoo.QIZ"), d.Read("original.QIZ"));
}

TEST(Cli, ScreenImagesGoBesideTheSource) {
  TempLesson d;
  d.Write("SCREENS.SCR", S(BuildSample(kScreensSource)));
  std::filesystem::create_directory(d.Dir() / "src");
  auto r = RunQuillmark("unpack SCREENS.SCR -o src/screens.yaml", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(d.Dir() / "src"),
            (std::vector<std::string>{"SCREENS-01.img", "SCREENS-02.img", "SCREENS-03.img", "screens.yaml"}));
  r = RunQuillmark("build src/screens.yaml -o again.SCR", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.Read("again.SCR"), d.Read("SCREENS.SCR"));
  std::filesystem::remove(d.Dir() / "src" / "SCREENS-02.img");
  r = RunQuillmark("build src/screens.yaml -o again.SCR", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("src/screens.yaml:6: the image src/SCREENS-02.img is missing"), std::string::npos) << r.err;
}

TEST(Cli, ErrorsNameTheFileAndLeaveNoOutputBehind) {
  TempLesson d;
  d.Write("bad.chp", "fine\n#QM,A,12,1\nx\n@1\n#X\n");
  d.Write("trunc.MNU", S(BuildSample(kMenuSource)).substr(0, 100));
  d.Write("bad.yaml", "kind: menu\ntitle: [\n");
  struct Case {
    std::string args, message;
  };
  const std::vector<Case> cases = {
      {"compile bad.chp", "quillmark: bad.chp:2: question number 12; question numbers are 0 to 9\n"},
      {"compile nothere.chp", "quillmark: nothere.chp: no such file\n"},
      {"unpack trunc.MNU", "quillmark: trunc.MNU: offset 87: the file ends inside the second heading line"},
      {"info trunc.MNU", "quillmark: trunc.MNU: offset 87:"},
      {"build bad.yaml", "quillmark: bad.yaml:3: not valid YAML"},
      {"decompile bad.chp", "quillmark: bad.chp: offset 0: not a compiled chapter"},
      {"lint nowhere", "quillmark: nowhere: not a lesson directory"},
  };
  auto before = FilesIn(d.Dir());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = RunQuillmark(c.args, d.Dir());
    EXPECT_EQ(r.status, 1);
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
  const std::vector<std::string> cases = {"compile a.chp -o a.chp", "compile a.chp -o ./A/../a.chp",
                                          "build q.yaml -o q.yaml", "unpack q.QIZ -o q.QIZ",
                                          "decompile c.bin -o c.bin"};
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

TEST(Cli, DecompileAndUnpackKeepAnAuthorsDifferingFilesUnlessForced) {
  TempLesson d;
  d.Write("c.bin", quill::test::CompileForTest({"new text", "#X"}));
  d.Write("c.chp", "my own edits\n#X\n");
  auto r = RunQuillmark("decompile c.bin", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("c.chp: exists and differs from what would be written; use --force"), std::string::npos)
      << r.err;
  EXPECT_EQ(d.Read("c.chp"), "my own edits\n#X\n");
  EXPECT_EQ(RunQuillmark("decompile c.bin --force", d.Dir()).status, 0);
  EXPECT_EQ(d.Read("c.chp"), "new text\n#X\n");
  // Identical files are simply left as they are.
  EXPECT_EQ(RunQuillmark("decompile c.bin", d.Dir()).status, 0);

  d.Write("m.MNU", S(BuildSample(kMenuSource)));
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
            "$yk.chp:1: warning: host command \"ls \": it runs on the reader's machine (only if they "
            "agree, or with --allow-commands)\n");
  d.Write("$yk.chp", "#MNONE\n#X\n");
  r = RunQuillmark("lint", d.Dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "$yk.chp:1: error: NONE.MNU is missing\n");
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
  EXPECT_EQ(r.out, "quillmark 0.1.0\n");
  r = RunQuillmark("", d.Dir());
  EXPECT_NE(r.status, 0);
  r = RunQuillmark("compile", d.Dir());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("CHAPTER is required"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quill::authoring::test
