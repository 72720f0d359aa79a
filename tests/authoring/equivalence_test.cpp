// A chapter played from its text form and from its compiled form, with the
// same keys, gives the same screens, sounds and events, step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "authoring/authoring_support.h"
#include "authoring/chapter.h"
#include "support/chapter_writer.h"
#include "support/headless_run.h"

namespace quill::authoring::test {
namespace {

using quill::test::HeadlessRun;
using quill::test::RunHeadless;
using quill::test::ScreenText;
using quill::test::TempLesson;

struct Played {
  HeadlessRun text, compiled;
};

// Plays `chapter` as "$yk.chp" and, compiled, as "$yk.bin" (each in its own
// folder with the same other files).
Played PlayBothForms(const std::string& chapter, const std::string& keys,
                     const std::map<std::string, std::string>& others = {}) {
  TempLesson textDir, compiledDir;
  textDir.Write("$yk.chp", chapter);
  for (const auto& [name, data] : others) {
    textDir.Write(name, data);
    compiledDir.Write(name, data);
  }
  CompileResult c = CompileChapter(B(chapter), "$yk.chp", textDir.Dir());
  compiledDir.Write("$yk.bin", S(c.bytes));
  return {RunHeadless(textDir.Dir(), keys), RunHeadless(compiledDir.Dir(), keys)};
}

void ExpectSameRun(const Played& p) {
  EXPECT_EQ(p.text.exitCode, p.compiled.exitCode);
  EXPECT_EQ(p.text.stderrText, p.compiled.stderrText);
  ASSERT_FALSE(p.text.events.empty());
  size_t n = std::min(p.text.events.size(), p.compiled.events.size());
  for (size_t i = 0; i < n; ++i) {
    const auto& a = p.text.events[i];
    const auto& b = p.compiled.events[i];
    if (a == b) continue;
    std::string detail = a.value("event", "") == "snap" && b.value("event", "") == "snap"
                             ? "\ntext form:\n" + ScreenText(a) + "\ncompiled form:\n" + ScreenText(b)
                             : "\ntext form: " + a.dump() + "\ncompiled form: " + b.dump();
    ADD_FAILURE() << "event " << i << " differs" << detail;
    return;
  }
  EXPECT_EQ(p.text.events.size(), p.compiled.events.size());
}

struct Case {
  std::string what;
  std::string chapter;
  std::string keys;
};

TEST(Equivalence, BothFormsPlayAlike) {
  const std::vector<Case> cases = {
      {"text, markup, cursor and raw lines",
       "#EF\n#T Both forms\n~YHello ~Rworld~N and ~~ tilde\n\n#C10,R5\nIndented\nstill indented\n"
       "{raw ~Y |x| line\n\x88 a page mark\n#W\n#X\n",
       "snap page\nEnter\nsnap after\n"},
      {"lines the compiled reader would end at",
       "Press #X to end? Not here.\n#T The #X key\n#BN,5,10,60,14,2,0,1,2\n#X in a box\nsecond box line\n"
       "After the box\n#W\n#X\n",
       "snap page\nEnter\n"},
      {"a chapter that ends without #X", "First line\nLast line\n", "snap end\n"},
      {"going back a page",
       "Page one\n#WP\n%\n#EW\nPage two\n#WP\n%\n#EW\nPage three\n#WP\n%\n#EW\nLast page\n#W\n#X\n",
       // Continue; page back on page two does nothing; page back on page
       // three shows page two again; then on to the end.
       "snap one\nEnter\nsnap two\nLeft\nEnter\nsnap three\nLeft\nEnter\nsnap back\nEnter\nsnap three-again\n"
       "Enter\nsnap last\nEnter\n"},
      {"sounds, delays and erasing",
       "#NC\nSome text\n#D1.5\n#NE\n#ES,1,1,40,3\n#EL,5\n#HS,1,5,80,5,0,7\n#HH,60,5,20,2\nmore\n#NB\n#W\n#X\n",
       "snap page\nEnter\n"},
      {"the quit button ends the chapter", "Page\n#W\nnever shown\n#X\n", "Right\nEnter\nsnap closing\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameRun(PlayBothForms(c.chapter, c.keys));
  }
}

// The files beside the chapters with embedded blocks: in the compiled form
// the blocks are read from behind their command lines, in the text form from
// these files.
const std::map<std::string, std::string>& BlockFiles() {
  static const std::map<std::string, std::string> files = {
      {"MAIN.MNU", S(BuildSample(kMenuSource))},
      {"CHAP1.chp", "Chapter one\n#W\n#X\n"},
      {"CHAP2.chp", "Chapter two\n#W\n#X\n"},
  };
  return files;
}

TEST(Equivalence, EmbeddedMenuPlaysAlike) {
  const std::vector<Case> cases = {
      {"a chapter menu", "Before the menu\n#MMAIN\nAfter the menu line\n#W\n#X\n",
       "snap first\nEnter\nsnap menu\nEnter\nsnap chapter\nEnter\nsnap menu-again\nDown\nDown\nEnter\n"},
      {"a second menu line ends the chapter", "#MMAIN\n#MMAIN\nnever shown\n#W\n#X\n",
       "snap refused\nEnter\nsnap menu\nEsc\nEnter\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Played p = PlayBothForms(c.chapter, c.keys, BlockFiles());
    ExpectSameRun(p);
    EXPECT_EQ(p.compiled.exitCode, 0);
    EXPECT_NE(ScreenText(p.compiled.Snaps("menu").at(0)).find("QUIT"), std::string::npos);
  }
}

// Quizzes and tests from their files and from the blocks compiled into the
// chapter, and branches by labels and by the question table.
TEST(Equivalence, QuizzesTestsAndBranchesPlayAlike) {
  // The quiz in one-try marking, so that the keys finish it whatever order
  // its answers are shown in.
  std::string quiz = S(BuildSample(kQuizSource));
  quiz[4 + 31] = 3;
  const std::map<std::string, std::string> files = {
      {"ANIMALS.QIZ", quiz},
      {"T1.TST", S(BuildSample(kTestSource))},
  };
  // Each run reaches the chapter's last page: some screen shows its text.
  const std::vector<std::pair<Case, std::string>> cases = {
      {{"branching questions",
        "@Q0\nPick a colour\n#QM,A,0,2\nRed\nBlue\n@1\nYou picked red\n#W\n#QM,L,0\n@2\nYou picked blue\n#W\n"
        "#QM,C,0\n@C0\nAfter the question\n#W\n#X\n",
        "snap asked\nEnter\nsnap red\nEnter\nsnap again\nSpace\nEnter\nsnap blue\nEnter\nsnap after\nEnter\n"},
       "After the question"},
      {{"a quiz and a test",
        "#QT,Q,animals\nBetween\n#W\n#QT,T,T1\nAfter the test\n#W\n#X\n",
        "snap quiz\nEnter\nEnter\nSpace\nEnter\nEnter\nSpace\nSpace\nEnter\nEnter\nsnap results\nEnter\n"
        "snap between\nEnter\nsnap test\nEnter\nEnter\nEnter\nEnter\nsnap test-results\nEnter\n"
        "snap after\nEnter\n"},
       "After the test"},
      {{"typed answers",
        "#QQ,R,1\nCapital of France?\nParis\nparis\n#W\n#QQ,B,2\nAnd of Spain?\nOne word.\nMadrid\nmadrid\n"
        "After the questions\n#W\n#X\n",
        "type paris\nEnter\nsnap robot\nEnter\ntype Rome\nEnter\nsnap window\nEnter\nsnap after\nEnter\n"},
       "After the questions"},
  };
  for (const auto& [c, reaches] : cases) {
    SCOPED_TRACE(c.what);
    Played p = PlayBothForms(c.chapter, c.keys, files);
    ExpectSameRun(p);
    const auto snaps = p.text.Snaps();
    EXPECT_TRUE(std::any_of(snaps.begin(), snaps.end(), [&](const auto& snap) {
      return ScreenText(snap).find(reaches) != std::string::npos;
    }));
  }
}

TEST(Equivalence, TheExampleTourPlaysAlikeCompiled) {
  TempLesson textDir, compiledDir;
  const auto tour = std::filesystem::path(QUILL_SOURCE_DIR) / "examples" / "tour";
  for (const auto& e : std::filesystem::directory_iterator(tour)) {
    std::filesystem::copy(e.path(), textDir.Dir());
    if (e.path().extension() != ".chp") {
      std::filesystem::copy(e.path(), compiledDir.Dir());
      continue;
    }
    std::string name = e.path().filename().string();
    CompileResult c = CompileChapter(ReadFileBytes(e.path()), name, tour);
    compiledDir.Write(e.path().stem().string() + ".bin", S(c.bytes));
  }
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += "snap page" + std::to_string(i) + "\nEnter\n";
  Played p{RunHeadless(textDir.Dir(), keys), RunHeadless(compiledDir.Dir(), keys)};
  ExpectSameRun(p);
  EXPECT_GT(p.text.Snaps().size(), 5u);
}

TEST(Equivalence, PageBackReallyShowsThePageBefore) {
  Played p = PlayBothForms("Page one\n#WP\n%\n#EW\nPage two\n#WP\n%\n#EW\nPage three\n#WP\n%\n#X\n",
                           "Enter\nEnter\nsnap three\nLeft\nEnter\nsnap back\n");
  ExpectSameRun(p);
  for (const HeadlessRun* run : {&p.text, &p.compiled}) {
    ASSERT_EQ(run->Snaps("back").size(), 1u);
    EXPECT_NE(ScreenText(run->Snaps("three")[0]).find("Page three"), std::string::npos);
    EXPECT_NE(ScreenText(run->Snaps("back")[0]).find("Page two"), std::string::npos)
        << ScreenText(run->Snaps("back")[0]);
  }
}

}  // namespace
}  // namespace quill::authoring::test
