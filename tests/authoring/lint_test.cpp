// Linting a lesson: one small lesson per problem, and a clean lesson that
// gives no output.
#include <gtest/gtest.h>

#include <map>

#include "authoring/authoring_support.h"
#include "authoring/errors.h"
#include "authoring/info.h"
#include "authoring/lint.h"
#include "support/chapter_writer.h"
#include "support/topic_writer.h"

namespace quill::authoring::test {
namespace {

using quill::test::TempLesson;

// Lints small lessons written to a temporary directory and compares the findings with the expected
// text. Lint turns a map of file names and contents into such a directory and formats what
// LintLesson returns; Joined makes one string of it, so wording, number and order count. One table
// lays its changes over CleanLesson, so that what is reported comes from the change, while two
// others give the whole lesson, a single chapter each. The last test runs the linter on the
// lessons in the examples directory.
std::vector<std::string> Lint(const std::map<std::string, std::string>& files) {
  TempLesson dir;
  for (const auto& [name, data] : files) dir.Write(name, data);
  std::vector<std::string> out;
  // Findings keep the order in which LintLesson returns them; nothing here sorts them, so the
  // expected lists must follow that order.
  for (const auto& f : LintLesson(dir.Dir())) out.push_back(FormatFinding(f));
  return out;
}

// Gives one line per finding and "" for none. Comparing whole strings lets a failure show which
// finding is missing, extra or out of place.
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

// Returns a fresh lesson whose files lead to one another: the first chapter opens MAIN.MNU, its
// items name CHAP1 and CHAP2, and those ask for ANIMALS.QIZ and T1.TST. Names match without regard
// to case, as chap1.chp and animals show. The hyperwords need entries in $yk.hyp, #WH needs
// $yk.hlp, and #GT,title needs the screen TITLE. In chap1.chp the two choices have @1 and @2, and
// the jumps have @Q0 and @C0. Many cases below take away or damage one of these links.
std::map<std::string, std::string> CleanLesson() {
  return {
      {"$yk.chp", "#T Welcome\nSee the |cursor| here\n#MMAIN\n#WH\n%\n#GT,title\n#X\n"},
      {"MAIN.MNU", S(BuildSample(kMenuSource))},
      {"chap1.chp", "@Q0\n#EF\n#QM,A,0,2\nRed\nBlue\n@1\n#QM,C,0\n@2\n#QM,L,0\n@C0\n#QT,Q,animals\n#X\n"},
      {"CHAP2.chp", "#QT,T,T1\n#BN,10,5,70,12,2,0,1,1\nA |screen| in a box\n#X\n"},
      {"ANIMALS.QIZ", S(BuildSample(kQuizSource))},
      {"T1.TST", S(BuildSample(kTestSource))},
      {"$yk.hlp", S(BuildSample(kHelpSource))},
      {"$yk.hyp", S(BuildSample(kHyperSource))},
      {"SCREENS.SCR", S(BuildSample(kScreensSource))},
  };
}

TEST(Lint, ACleanLessonGivesNoOutput) {
  // The table of changes below rests on this: a finding in the unchanged lesson would turn up in
  // its cases as well.
  EXPECT_EQ(Joined(Lint(CleanLesson())), "");
  // The same lesson with its first chapter compiled.
  auto files = CleanLesson();
  // The items are the lines of $yk.chp in the same order, with the menu's bytes after #MMAIN as a
  // block without its 4-byte signature. A line that differed would bring the warning that this is
  // not the compiled form of the text.
  files["$yk.bin"] = quill::test::CompileItemsForTest(
      {std::string("#T Welcome"), std::string("See the |cursor| here"), std::string("#MMAIN"),
       quill::test::RawBytes{S(BuildSample(kMenuSource)).substr(4)}, std::string("#WH"), std::string("%"),
       std::string("#GT,title"), std::string("#X")});
  // The text form stays beside it and compiles to the same bytes.
  EXPECT_EQ(Joined(Lint(files)), "");
  // The compiled chapter alone is enough as the first chapter, and without the text form there is
  // nothing to compare it with. MAIN.MNU can go too, because its bytes are inside $yk.bin.
  files.erase("$yk.chp");
  files.erase("MAIN.MNU");
  EXPECT_EQ(Joined(Lint(files)), "");
}

// A hint 76 columns wide, which the player refuses: lint and info refuse it
// too, through the reader they share with the player; build does not write
// one.
TEST(Lint, AHint76WideIsAnError) {
  auto files = CleanLesson();
  std::string test = files["T1.TST"];
  // Title, marking and flag take the 34 bytes after the signature; then come the hint's line count
  // at 38 and its width at 39. The value is one more than the 75 columns the reader takes.
  test[4 + 35] = 76;  // the general hint's width
  files["T1.TST"] = test;
  EXPECT_NE(Joined(Lint(files)).find("the general hint is 76 columns wide"), std::string::npos) << Joined(Lint(files));
  TempLesson dir;
  // Lint reports the refusal as a finding and returns, while describing a single file lets the
  // exception out to its caller.
  EXPECT_THROW(DescribeLessonFile(dir.Write("T1.TST", test), "T1.TST"), AuthoringError);
  std::string source = kTestSource;
  // The general hint of this sample is 30 wide, so this is the width of another hint, and the
  // builder has to check that one too.
  const size_t at = source.find("width: 20");
  // Stops here if the sample's text has changed, because replace would throw out_of_range for npos
  // and hide the cause.
  ASSERT_NE(at, std::string::npos);
  source.replace(at, 9, "width: 76");
  // The unchanged source builds in CleanLesson, so the new width is what is refused.
  EXPECT_THROW(BuildSample(source.c_str()), AuthoringError);
}

// One row of the table below. The changes are laid over CleanLesson: a name already there is
// replaced and a new one is added. The findings are the complete expected output in order, and an
// empty list means that lint must stay silent.
struct Case {
  std::string what;
  std::map<std::string, std::string> changes;  // "" removes the file
  std::vector<std::string> findings;
};

TEST(Lint, EachProblemIsReportedAtItsLine) {
  std::string longLine(125, 'x');
  const std::vector<Case> cases = {
      {"no first chapter", {{"$yk.chp", ""}}, {"$yk: error: the lesson has no first chapter ($yk.bin or $yk.chp)"}},
      {"missing menu", {{"MAIN.MNU", ""}}, {"$yk.chp:3:1: error: MAIN.MNU is missing"}},
      {"menu of the wrong kind", {{"MAIN.MNU", S(BuildSample(kQuizSource))}},
       {"$yk.chp:3:1: error: MAIN.MNU is not a \"MNU\" file (it is \"QIZ\")"}},
      {"malformed menu", {{"MAIN.MNU", S(BuildSample(kMenuSource)).substr(0, 150)}},
       {"MAIN.MNU: error: offset 137: the file ends inside the caption of item 1 (needs 31 bytes, 13 left)"}},
      {"menu chapter missing", {{"CHAP2.chp", ""}},
       {"$yk.chp:3:1: error: menu item 2 (\"Caf\xC3\xA9 \xE2\x98\xBA\"): chapter \"CHAP2\" is missing (CHAP2.bin or CHAP2.chp)"}},
      {"chapter of the wrong kind", {{"CHAP2.chp", S(BuildSample(kTestSource))}},
       {"CHAP2.chp: error: a \"TST\" file, not a chapter: the player refuses it"}},
      {"missing quiz", {{"ANIMALS.QIZ", ""}}, {"chap1.chp:11:1: error: animals.QIZ is missing"}},
      {"over-limit test", {{"T1.TST", S(BuildSample(kTestSource)).replace(4 + 34 + 144 + 2, 1, "\x07")}},
       {"T1.TST: error: offset 184: question 1 has 7 choices; it must have 1 to 6"}},
      {"answer label missing", {{"chap1.chp", "#QM,A,0,2\nRed\nBlue\n@1\n#QM,C,0\n@C0\n#X\n"}},
       {"chap1.chp:1:1: error: no label @2 after the choices: choice 2 jumps nowhere"}},
      {"jump labels missing", {{"chap1.chp", "#QM,L,0\n@C1\n#QM,C,1\n#X\n"}},
       {"chap1.chp:1:1: error: no label @Q0 in the chapter: the jump can never find it",
        "chap1.chp:3:1: error: no label @C1 after this line: the jump can never find it"}},
      {"jump to another question than the compiled form",
       {{"chap1.chp", "@Q0\n@Q1\n#EW\n#QM,A,0,1\nx\n@1\n#QM,L,1\n@C0\n#X\n"}},
       {"chap1.chp:1:1: warning: the label \"@Q0\" is read in order here and shown as text: put it just before "
        "\"#EW\" or \"#EF\", which wipe it",
        "chap1.chp:7:1: warning: the compiled form jumps to the label of question 0 (the last one asked), not to @Q1"}},
      {"branch question without its continuation",
       {{"chap1.chp", "#QM,A,2,1\nRed\n@1\n#QM,L,2\n@Q2\n#X\n"}},
       {"chap1.chp:1:1: warning: no label @C2 after the choices: a \"#QM,C\" of this question ends the chapter"}},
      {"typed questions",
       {{"chap1.chp", "#QQ,R,1\nWhere?\nParis\na,b,c,d,e,f\n#QQ,B,13\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n"
                      "An answer much longer than the thirty-eight shown\n\n#QQ,X,1\n#QQ,R,1 \nx\ny\n#QQ,B,2\nq\n#X\n"}},
       {"chap1.chp:4:1: warning: 6 keywords; the player tests the first 5",
        "chap1.chp:5:1: warning: 13 question lines; the window shows 12 and reads the 13th as the model answer",
        "chap1.chp:18:1: warning: the model answer has 49 characters; the player shows the first 38",
        "chap1.chp:19:1: warning: the keyword list is empty: every answer is wrong",
        "chap1.chp:20:1: warning: \"#QQ\" form letter must be R or B: this asks nothing, and the lines after it are "
        "script lines",
        "chap1.chp:21:1: warning: the line count \"1 \" is not a number: it counts as 0",
        "chap1.chp:24:1: error: the question needs 4 lines after it (question, model answer, keywords): the chapter "
        "ends first",
        "chap1.chp:24:1: warning: the command takes the next 4 lines as its own text, so line 26 (\"#X\") is not run "
        "as a command",
        // The "#X" is read as a line of the question.
        "chap1.chp:26:1: warning: the compiled form would end the chapter at this line (\"#X\" with no later \"#\") "
        "and it has no blank for a hard space: compile refuses it"}},
      {"hyperword without an entry", {{"CHAP2.chp", "Press |Cursor| now\n#X\n"}},
       {"CHAP2.chp:1:1: error: hyperword \"Cursor\" has no entry in $yk.hyp (the entry \"cursor\" differs in case or "
        "blanks: the player's lookup is exact)"}},
      {"hyperword like no entry", {{"CHAP2.chp", "Press |pointer| now\n#X\n"}},
       {"CHAP2.chp:1:1: error: hyperword \"pointer\" has no entry in $yk.hyp"}},
      {"hyperword with a blank the entry does not have", {{"CHAP2.chp", "Press |cursor | and | screen|\n#X\n"}},
       {"CHAP2.chp:1:1: error: hyperword \"cursor \" has no entry in $yk.hyp (the entry \"cursor\" differs in case or "
        "blanks: the player's lookup is exact)",
        "CHAP2.chp:1:1: error: hyperword \" screen\" has no entry in $yk.hyp (the entry \"screen\" differs in case or "
        "blanks: the player's lookup is exact)"}},
      {"hypertext topic larger than the screen",
       {{"$yk.hyp", quill::test::TopicFileForTest("HYP", {{"cursor", 23, 10, {"x"}}, {"screen", 5, 76, {"y"}}})}},
       {"$yk.hyp: warning: the topic of \"cursor\" (23 x 10) does not fit the screen (22 x 75): the player cuts "
        "its window to the screen",
        "$yk.hyp: warning: the topic of \"screen\" (5 x 76) does not fit the screen (22 x 75): the player cuts "
        "its window to the screen"}},
      {"hypertext index larger than the player's", {{"$yk.hyp", quill::test::TopicFileForTest("HYP", std::vector<quill::test::TestTopic>(201, {"cursor", 1, 5, {"x"}}))}},
       {"$yk.hyp: error: offset 4: the index has 201 entries; at most 200 fit"}},
      {"no hypertext file", {{"$yk.hyp", ""}}, {"$yk.chp:2:1: error: $yk.hyp is missing"}},
      {"no help file", {{"$yk.hlp", ""}}, {"$yk.chp:4:1: error: $yk.hlp is missing"}},
      {"screen key that matches no name", {{"CHAP2.chp", "#GT,ending\n#GT, TITLE\n#GTTITLE\n#X\n"}},
       {"CHAP2.chp:1:1: error: no screen named \"ENDING\" in SCREENS.SCR (\"That screen is not on file!\")",
        "CHAP2.chp:2:1: error: no screen named \" TITLE\" in SCREENS.SCR (\"That screen is not on file!\")"}},
      {"screen names in lower case", {{"SCREENS.SCR", [] {
                                         // A lambda called on the spot lets the table patch one
                                         // byte of a freshly built sample.
                                         Bytes b = BuildSample(kScreensSource);
                                         // The count is at 4, the first name's length at 5 and its
                                         // text from 6 on, so TITLE becomes tITLE. The #GT,title
                                         // of the first chapter still finds its screen, because
                                         // the third one is named TITLE too; that is why just one
                                         // finding is expected.
                                         b[6] = 't';
                                         return S(b);
                                       }()}},
       {"SCREENS.SCR: warning: screen name \"tITLE\" has lower-case letters: \"#GT\" keys are upper-cased, so it "
        "is never shown"}},
      {"line that will be cut", {{"CHAP2.chp", "ok\n" + longLine + "\n#X\n"}},
       {"CHAP2.chp:2:1: warning: the line has 125 characters; the player keeps the first 120"}},
      {"compiled line that will be cut",
       {{"CHAP2.bin", quill::test::CompileForTest({"ok", longLine, "#X"})}, {"CHAP2.chp", ""}},
       {"CHAP2.bin:2:1: warning: the line has 125 characters; the player keeps the first 120"}},
      {"lines compile refuses", {{"CHAP2.chp", "#BN,1,1,9,9,1,0,0,1\n#X\nPrice \x9c" "5\n#X\n"}},
       {"CHAP2.chp:1:1: warning: the command takes the next line as its own text, so line 2 (\"#X\") is not run as a "
        "command",
        "CHAP2.chp:2:1: warning: the compiled form would end the chapter at this line (\"#X\" with no later \"#\") "
        "and it has no blank for a hard space: compile refuses it",
        "CHAP2.chp:3:1: warning: the character 156 (\xC2\xA3) reads as a blank in a compiled chapter: compile refuses "
        "it"}},
      {"compiled form older than its text", {{"CHAP2.bin", quill::test::CompileForTest({"Old text", "#X"})}},
       {"CHAP2.bin: warning: not the compiled form of CHAP2.chp as it stands (the player runs CHAP2.bin): compile "
        "it again"}},
      {"a second menu", {{"CHAP2.chp", "#MMAIN\n#X\n"}},
       {"CHAP2.chp:1:1: error: a second \"#M\": the player shows \"Menu has already been created!\" and ends the "
        "chapter"}},
      {"a menu of ten chapters", {{"MAIN.MNU", [] {
                                     Bytes b = BuildSample(kMenuSource);
                                     // One over the limit of 9. The file still holds two items,
                                     // and the finding at offset 4 shows that the count is refused
                                     // before any item is read.
                                     b[4] = 10;
                                     return S(b);
                                   }()}},
       {"MAIN.MNU: error: offset 4: the menu has 10 items; at most 9 fit"}},
      {"a library of 101 names", {{"SCREENS.SCR", [] {
                                     Bytes b = BuildSample(kScreensSource);
                                     // One over the limit of 100. The first chapter's #GT,title
                                     // brings no second finding: a library that cannot be read is
                                     // reported once, under its own name.
                                     b[4] = 101;
                                     return S(b);
                                   }()}},
       {"SCREENS.SCR: error: offset 4: the library names 101 screens; the player reads at most 100"}},
      {"host command", {{"CHAP2.chp", "#Uecho,hi\n#Urm -rf ~,and more of a long argument list that is cut\n#X\n"}},
       {"CHAP2.chp:1:1: warning: host command \"echo hi\": it runs on the reader's machine (only if they agree, or "
        "with --allow-commands)",
        "CHAP2.chp:2:1: warning: host command \"rm -rf ~ and more of a long argument list that is\": it runs on the "
        "reader's machine (only if they agree, or with --allow-commands)",
        "CHAP2.chp:2:52: warning: the host command's parameter list has 44 characters; the player keeps 40 and drops "
        "\" cut\""}},
      {"a host command's program cut",
       {{"CHAP2.chp", "#U" + std::string(40, 'p') + "rog\n#X\n"}},
       {"CHAP2.chp:1:1: warning: host command \"" + std::string(40, 'p') + " \": it runs on the reader's machine "
        "(only if they agree, or with --allow-commands)",
        "CHAP2.chp:1:43: warning: the host command's program has 43 characters; the player keeps 40 and drops "
        "\"rog\""}},
      {"text in the colour of its background",
       {{"CHAP2.chp", "~N~I~B when asked,\nSeen ~Z~zsafe only ~~ this~N and ~wthis\n~C~c\n~H|cursor| ~Y~y ~B~b\n#X\n"}},
       {"CHAP2.chp:1:1: warning: \" when asked,\" is written in colour 1 on background 1: it cannot be seen",
        "CHAP2.chp:1:3: warning: \"~I\" on colour 14 gives 22, shown as colour 6: it brightens only the colours 0 to 7; "
        "set one first (\"~W~I\" is white)",
        "CHAP2.chp:2:1: warning: \"Seen \" is written in colour 1 on background 1: it cannot be seen"}},
      {"a phrase in black on black", {{"CHAP2.chp", "Seen ~Z~zsafe only ~~ this~N and ~wthis\n#X\n"}},
       {"CHAP2.chp:1:1: warning: \"safe only ~~ this\" is written in colour 0 on background 0: it cannot be seen"}},
      // Colours carry from line to line; a box's lines start in its pair,
      // and after the box the colours are its caller's again.
      {"colours carried from the line before and from a box",
       {{"CHAP2.chp", "~R~rred on red\nstill red\n#C5\nnot known here\n#BN,1,1,40,9,0,0,0,2,4,4\nboxed\n~Wwhite "
                      "~Rthen red\nafter the box\n#BN,1,1,40,9,0,0,0,1,18,2\ngreen\n#X\n"}},
       {"CHAP2.chp:1:1: warning: \"red on red\" is written in colour 4 on background 4: it cannot be seen",
        "CHAP2.chp:2:1: warning: \"still red\" is written in colour 4 on background 4: it cannot be seen",
        "CHAP2.chp:4:1: warning: \"not known here\" is written in colour 4 on background 4: it cannot be seen",
        "CHAP2.chp:6:1: warning: \"boxed\" is written in colour 4 on background 4: it cannot be seen",
        "CHAP2.chp:7:1: warning: \"then red\" is written in colour 4 on background 4: it cannot be seen",
        "CHAP2.chp:10:1: warning: \"green\" is written in colour 2 on background 2: it cannot be seen"}},
      {"page mark the text form does not count", {{"CHAP2.chp", "%page 2\n#X\n"}},
       {"CHAP2.chp:1:1: warning: page mark \"%page 2\" is not exactly \"%\": going back a page in the text form does "
        "not count it"}},
      // Lines far longer than lint keeps, across the reader's buffer: what
      // lies beyond their start is still found.
      {"what compile refuses far into a long line",
       {{"CHAP2.chp", std::string(70000, 'x') + "\xEA" + std::string(30000, 'y') + "#X\n#X\n"}},
       {"CHAP2.chp:1:1: warning: the line has 100003 characters; the player keeps the first 120",
        "CHAP2.chp:1:1: warning: the character 234 (\xCE\xA9) ends a compiled line: compile refuses it",
        "CHAP2.chp:1:1: warning: the compiled form would end the chapter at this line (\"#X\" with no later \"#\") and "
        "it has no blank for a hard space: compile refuses it"}},
      // The player reads the list from the line's first 120 characters.
      {"keywords beyond the cut of a long list",
       {{"CHAP2.chp", "#QQ,R,1\nWhere?\nParis\n" + std::string(70000, 'k') + ",a,b,c,d,e\n#X\n"}},
       {"CHAP2.chp:4:1: warning: the line has 70010 characters; the player keeps the first 120"}},
      {"keywords within the cut",
       {{"CHAP2.chp", "#QQ,R,1\nWhere?\nParis\na,b,c,d,e,f" + std::string(70000, 'k') + "\n#X\n"}},
       {"CHAP2.chp:4:1: warning: 6 keywords; the player tests the first 5",
        "CHAP2.chp:4:1: warning: the line has 70011 characters; the player keeps the first 120"}},
      {"labels far behind and far ahead of the jumps",
       {{"CHAP2.chp", "@Q3\n#EW\n#WN\n" + [] {
           std::string s;
           // These 600 lines of 5 bytes put 3000 bytes between @Q3 and the jump back to it. The
           // 600 * 5 empty lines further on put as many between the forward jump and @C3. Both
           // labels must be found over that distance, so the case expects no finding.
           for (int k = 0; k < 600; ++k) s += "line\n";
           return s;
         }() + "#QM,L,3\n#QM,C,3\n" + std::string(600 * 5, '\n') + "@C3\n#X\n"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from its own copy, so changes do not pile up from one case to the next.
    auto files = CleanLesson();
    for (const auto& [name, data] : c.changes) {
      // Empty data stands for removal, so a case cannot ask for a file of no bytes. Erasing a name
      // that is not there does nothing.
      if (data.empty()) files.erase(name);
      else files[name] = data;
    }
    // The whole output is compared, so a case also shows that its change brings no further
    // findings.
    EXPECT_EQ(Joined(Lint(files)), Joined(c.findings));
  }
}

}  // namespace
}  // namespace quill::authoring::test

namespace quill::authoring::test {
namespace {

// Every "#U" line that the player can be asked to run is listed, read with
// the player's own line rules, and nothing else.
TEST(Lint, ListsEveryHostCommandThePlayerCanReach) {
  // Starts with the quote that closes the command, so a case writes the command itself in front of
  // it. The blank before that quote joins the program to its parameter list and stays when the
  // list is empty, as in "echo box ".
  const std::string listed = "\": it runs on the reader's machine (only if they agree, or with --allow-commands)";
  // Added when the #U line is text of an earlier command. Such a line can give two findings, one
  // at the command that takes it as text and this one at the line itself.
  const std::string inText =
      "; read in order this line is the text of the command before it, but a jump or page back reaches it as a "
      "command";
  using quill::test::EncodeLine;
  // The compiled body of the last two cases: a host command, a jump to question 0 and the end. The
  // jump makes the question offset in the header matter. Offset 900, in the padding, adds no
  // finding, while 1102, inside a line, adds one that has no line number.
  const std::string body = EncodeLine("#Uecho body") + EncodeLine("#QM,L,0") + EncodeLine("#X");
  struct Reach {
    std::string what;
    // The whole lesson, not changes to CleanLesson: a file not listed here does not exist for the
    // case.
    std::map<std::string, std::string> files;
    std::vector<std::string> findings;
  };
  const std::vector<Reach> cases = {
      {"a label in box text that a jump back finds",
       {{"$yk.chp", "#BN,1,1,80,10,1,0,0,2\n@Q1\n#Uecho box\n#W\n#QM,L,1\n#X\n"}},
       {"$yk.chp:1:1: warning: the command takes the next 2 lines as its own text, so line 3 (\"#Uecho box\") is not "
        "run as a command",
        "$yk.chp:2:1: warning: \"@Q1\" is the text of the command before it and is shown as text; a jump still finds it",
        "$yk.chp:3:1: warning: host command \"echo box " + listed + inText}},
      {"page back behind a page mark that is box text",
       {{"$yk.chp", "#BN,1,1,80,10,1,0,0,2\n%\n#Uecho page\n%\n#WP\n%\n#WP\n#X\n"}},
       {"$yk.chp:1:1: warning: the command takes the next 2 lines as its own text, so line 3 (\"#Uecho page\") is not "
        "run as a command",
        "$yk.chp:2:1: warning: \"%\" is the text of the command before it and is shown as text, not counted as a page "
        "mark",
        "$yk.chp:3:1: warning: host command \"echo page " + listed + inText}},
      {"a box whose line count lies past the cut",
       {{"$yk.chp", "#BN,1,1,80,10,1,0," + std::string(110, ' ') + "0,2\n#Uecho one\n#Uecho two\n#X\n"}},
       {"$yk.chp:1:1: warning: the line has 131 characters; the player keeps the first 120",
        "$yk.chp:2:1: warning: host command \"echo one " + listed,
        "$yk.chp:3:1: warning: host command \"echo two " + listed}},
      {"a text chapter whose first byte is 3",
       {{"$yk.chp", "\x03" "ABC\n#Uecho three\n#X\n"}},
       {"$yk.chp:2:1: warning: host command \"echo three " + listed}},
      {"a label among the choices the player does not take",
       {{"$yk.chp", "#QM,A,0,9\na\nb\nc\nd\ne\nf\n@1\n#Uecho seven\n#X\n"}},
       {"$yk.chp:1:1: error: 9 choices; a question has 1 to 6",
        "$yk.chp:9:1: warning: host command \"echo seven " + listed}},
      {"the command line from the line's first 120 characters",
       {{"$yk.chp", "#U" + std::string(130, 'p') + ",x\n#X\n"}},
       {"$yk.chp:1:1: warning: the line has 134 characters; the player keeps the first 120",
        "$yk.chp:1:1: warning: host command \"" + std::string(40, 'p') + " " + listed,
        "$yk.chp:1:43: warning: the host command's program has 118 characters; the player keeps 40 and drops \"" +
            std::string(78, 'p') + "\""}},
      {"a compiled question offset into the header padding is refused by the player",
       {{"$yk.bin", quill::test::BuildCompiled({.q = 0, .qOffsets = {900}, .cOffsets = {0}, .answers = {{}}}, body)}},
       {"$yk.bin:1:1: warning: host command \"echo body " + listed}},
      {"a compiled question offset into the middle of a line",
       {{"$yk.bin", quill::test::BuildCompiled({.q = 0, .qOffsets = {1102}, .cOffsets = {0}, .answers = {{}}}, body)}},
       {"$yk.bin: warning: the @Q offset of question 0 (offset 1102) is not the start of a line: lint cannot tell "
        "which host commands the player runs from there",
        "$yk.bin:1:1: warning: host command \"echo body " + listed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Joined(Lint(c.files)), Joined(c.findings));
  }
}

}  // namespace
}  // namespace quill::authoring::test

namespace quill::authoring::test {
namespace {

// One small chapter per mistake, each reported at its line and column.
TEST(Lint, EachMistakeOfTheScriptIsNamedAtItsPlace) {
  // The chapter becomes $yk.chp, the lesson's one file. A command that needs another file would
  // add a finding that it is missing; the hyperword case accepts this and lists $yk.hyp first.
  struct Mistake {
    std::string what, chapter;
    std::vector<std::string> findings;
  };
  // Columns count bytes from 1: the comma of "#TWelcome, friends" is at 10, and the first byte of
  // é after "Caf" at 4. Cases with an empty list guard against false alarms, with the right form
  // of a mistake tested nearby. In the box drawing, the bytes CD BB and C4 BF happen to be
  // well-formed UTF-8 pairs, so a test for valid pairs alone would wrongly report them.
  const std::vector<Mistake> cases = {
      {"a family the player does not know", "#Zap\n#x\n#X\n",
       {"$yk.chp:1:2: warning: \"#Z\" is no command family the player knows: it ignores the line",
        "$yk.chp:2:2: warning: \"#x\" is no command family the player knows: it ignores the line"}},
      {"a sub-letter the family does not have", "#BX,1,1,9,9\n#X\n",
       {"$yk.chp:1:3: warning: \"#BX\": the family B has no sub-letter \"X\" (it has N, O): the player ignores the line"}},
      {"a blank for the comma", "#HS 1,5,80,5\n#X\n",
       {"$yk.chp:1:4: warning: no comma right after \"#HS\": the player drops \" 1,\" with it and reads the arguments "
        "from what follows; write \"#HS,\""}},
      {"a markup code the renderer does not know", "Some ~Qtext\n#X\n",
       {"$yk.chp:1:6: warning: \"~Q\" is no markup code: the player drops both characters (\"~~\" writes a \"~\")"}},
      {"a hyperword mark never closed", "See the |cursor here\n#X\n",
       {"$yk.chp:1:1: error: $yk.hyp is missing",
        "$yk.chp:1:9: warning: the hyperword mark is never closed: the hyperword runs to the end of the line "
        "(\"cursor here\")"}},
      {"a box whose line count takes command lines", "#BN,1,1,80,10,1,0,0,2\nOne\n#W\n#X\n",
       {"$yk.chp:1:1: warning: the command takes the next 2 lines as its own text, so line 3 (\"#W\") is not run as "
        "a command"}},
      {"a title longer than the bar", "#T" + std::string(80, 't') + "\n#X\n",
       {"$yk.chp:1:1: warning: the title has 80 characters; the title bar shows 78"}},
      {"a comma in a title", "#TWelcome, friends\n#X\n",
       {"$yk.chp:1:10: warning: the title has a comma, so its first two fields are read as its colours (\"Welcome\" and "
        "\" friends\"): give the colours first, as in \"#T15,4,Welcome, friends\""}},
      {"a title with its colours", "#T15,4,Welcome, friends\n#X\n", {}},
      {"\"#AC\" without its colours", "#AC,10,8,Trophy\n#X\n",
       {"$yk.chp:1:1: warning: \"#AC\" reads its colours before the caption: with \"Trophy\" where the foreground "
        "belongs, the trophy and its caption are drawn black on black (\"#AC,x,y,fg,bg,caption\")"}},
      {"\"~I\" on the normal yellow", "#EW\n~Iquillmark\n#X\n",
       {"$yk.chp:2:1: warning: \"~I\" on colour 14 gives 22, shown as colour 6: it brightens only the colours 0 to 7; "
        "set one first (\"~W~I\" is white)"}},
      {"UTF-8 in a code page 437 chapter", "Caf\xC3\xA9\n#X\n",
       {"$yk.chp:1:4: warning: \"\xC3\xA9\" is written in UTF-8: the player reads code page 437 and shows "
        "\"\xE2\x94\x9C\xE2\x8C\x90\"; save the chapter in code page 437, or compile it with --utf8"}},
      {"code page 437 box drawing is not UTF-8", "\xC9\xCD\xBB\n\xC8\xCD\xBC\n\xC4\xBF\n#X\n", {}},
      {"a label read in order", "#EW\n@Q1\nText\n#QM,L,1\n#X\n",
       {"$yk.chp:2:1: warning: the label \"@Q1\" is read in order here and shown as text: put it just before \"#EW\" "
        "or \"#EF\", which wipe it",
        "$yk.chp:4:1: warning: the jump back to @Q1 (line 2) comes back here with nothing between that waits for the "
        "reader: the chapter loops for ever"}},
      {"a jump back with a wait between", "@Q1\n#EW\nText\n#W\n#QM,L,1\n#X\n", {}},
      {"a page mark that is box text", "#BN,1,1,80,10,1,0,0,1\n%\n#X\n",
       {"$yk.chp:2:1: warning: \"%\" is the text of the command before it and is shown as text, not counted as a page "
        "mark"}},
      {"a bar letter given twice", "#WPP\n#X\n",
       {"$yk.chp:1:1: warning: the letter P is given twice: each counts, and the bar is another one or none (the page "
        "does not stop)"}},
      {"a pause too short to wait", "#D.1\n#X\n",
       {"$yk.chp:1:1: warning: \"#D.1\" waits not at all: a pause of less than 0.2 seconds, or text that is not a "
        "number"}},
      {"the help list's slot", "#SK,S,10\n#X\n",
       {"$yk.chp:1:1: warning: slot 10 is the help list's: opening the help empties it; keep screens in slots 1 to 9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Joined(Lint({{"$yk.chp", c.chapter}})), Joined(c.findings));
  }
}

}  // namespace
}  // namespace quill::authoring::test

namespace quill::authoring::test {
namespace {

// Our example lessons lint clean: nothing but their host commands.
TEST(Lint, TheExampleLessonsGiveNothingButTheirHostCommands) {
  // QUILL_SOURCE_DIR has to come from the build as a string. If there is no examples directory
  // under it, directory_iterator throws and the test fails instead of passing with nothing
  // checked.
  const std::filesystem::path examples = std::filesystem::path(QUILL_SOURCE_DIR) / "examples";
  // The order of the entries is unspecified, which does no harm here because each lesson is judged
  // by itself.
  for (const auto& e : std::filesystem::directory_iterator(examples)) {
    // A lesson is a directory; loose files beside the lessons are skipped.
    if (!e.is_directory()) continue;
    SCOPED_TRACE(e.path().filename().string());
    // The message is tested and not the formatted finding, which starts with the file name. The
    // prefix includes the opening quote, so a warning that a host command's program or parameter
    // list is too long still fails the test.
    for (const auto& f : LintLesson(e.path()))
      EXPECT_EQ(f.message.rfind("host command \"", 0), 0u) << FormatFinding(f);
  }
}

}  // namespace
}  // namespace quill::authoring::test
