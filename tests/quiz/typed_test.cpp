// "#QQ": typed-answer questions, in the robot form and the window form.
#include <gtest/gtest.h>

#include "quiz/quiz.h"
#include "quiz_support.h"
#include "support/headless_run.h"

namespace quill::test {
namespace {

// A robot-form question with the given keyword list, answered with `typed`
// (code page 437 bytes).
struct KeywordCase {
  std::string keywords;
  std::string typed;
  bool right;
};

TEST(TypedAnswer, KeywordRules) {
  const KeywordCase cases[] = {
      {"paris", "It is PARIS.", true},
      {"paris", "Pari", false},
      {"red,blue", "Blue", true},
      {"", "anything", false},                     // an empty list: always wrong
      {",,", "anything", false},                   // empty keywords never match
      {"france, paris", "paris", false},           // the blank is part of the keyword
      {"france, paris", "in paris", true},
      {"Caf\x82", "CAF\x82", true},                // é as typed; only A..Z fold
      {"CAF\x90", "caf\x82", false},               // É is not é
      {"a1,a2,a3,a4,a5,zzz", "zzz", false},        // only five keywords are tested
      {"a1,a2,a3,a4,zzz,a6", "zzz", true},
      {"  ", "a  b", true},                        // blanks count like letters
  };
  for (const KeywordCase& c : cases) {
    SCOPED_TRACE("keywords \"" + c.keywords + "\", typed \"" + c.typed + "\"");
    LessonHarness h;
    TypeAnswer(h, c.typed);
    h.RunText({"#QQ,R,1", "Where?", "Model answer", c.keywords, "#X"});
    EXPECT_FALSE(h.ranOutOfKeys);
    EXPECT_EQ(Cheered(h.console), c.right);
    EXPECT_EQ(Buzzed(h.console), !c.right);
  }
}

TEST(TypedAnswer, RobotFormLayout) {
  LessonHarness h;
  std::vector<TextScreen> atDelays;
  KeepScreensAtDelays(h, atDelays);
  h.Keys({key::Enter});  // an empty line is asked again
  TypeAnswer(h, "It is Paris");
  h.RunText({"#QQ,R,2", "What is the capital", "of France?", "Paris, of course.", "paris",
             "after the question", "#X"});
  const TextScreen& sc = h.Screen();
  // The box, its caption, the centred question lines, the rules.
  EXPECT_EQ(Chars(sc, 31, 12, 1), "\xDA");
  EXPECT_EQ(Chars(sc, 75, 21, 1), "\xD9");
  EXPECT_EQ(sc.At(31, 12).attr, 0x0F);
  EXPECT_EQ(Chars(sc, 32, 13, 10), "Question :");
  EXPECT_EQ(Chars(sc, 33, 14, 40), "           What is the capital          ");
  EXPECT_EQ(Chars(sc, 33, 15, 40), "               of France?               ");
  EXPECT_EQ(sc.At(43, 14).attr, 0x0E);
  EXPECT_EQ(Chars(sc, 32, 17, 43), std::string(43, '\xC4'));
  EXPECT_EQ(Chars(sc, 32, 19, 43), std::string(43, '\xC4'));
  // The answer as typed behind the prompt, the model answer under it.
  EXPECT_EQ(Chars(sc, 33, 18, 15), "A> It is Paris ");
  EXPECT_EQ(sc.At(36, 18).attr, 0x0F);
  EXPECT_EQ(Chars(sc, 36, 20, 38), "Paris, of course." + std::string(21, ' '));
  EXPECT_EQ(sc.At(36, 20).attr, 0x0F);
  EXPECT_EQ(sc.At(60, 20).attr, 0x0E);
  // The robot stands at column 16, rows 11 to 22, in 14 on 0; the rest of
  // the page was cleared in 11 on 0.
  EXPECT_NE(Chars(sc, 16, 11, 11), std::string(11, ' '));
  EXPECT_NE(Chars(sc, 16, 22, 11), std::string(11, ' '));
  EXPECT_EQ(Chars(sc, 16, 23, 11), std::string(11, ' '));
  EXPECT_EQ(sc.At(20, 11).attr, 0x0E);
  EXPECT_EQ(sc.At(5, 24).attr, 0x0B);
  // The verdict stood there only while the cheer played.
  ASSERT_FALSE(atDelays.empty());
  EXPECT_EQ(Chars(atDelays.front(), 36, 20, 21), "Yes - you're right ! ");
  EXPECT_EQ(atDelays.front().At(36, 20).attr, 0x03);
  // The line after the question is the chapter's again, in the normal colours.
  EXPECT_EQ(h.s.TextColour, 14);
  EXPECT_EQ(h.s.BackColour, 1);
  EXPECT_NE(ScreenDump(sc).find("after the question"), std::string::npos);
  // The empty line made the prompt come again: three waits for keys were
  // for the answer (Enter, then the letters and Enter).
  EXPECT_FALSE(h.ranOutOfKeys);
}

TEST(TypedAnswer, WrongAnswerInTheRobotForm) {
  LessonHarness h;
  std::vector<TextScreen> atDelays;
  KeepScreensAtDelays(h, atDelays);
  TypeAnswer(h, "Rome");
  h.RunText({"#QQ,R,1", "Capital?", "Paris", "paris", "#X"});
  ASSERT_FALSE(atDelays.empty());
  EXPECT_EQ(Chars(atDelays.front(), 36, 20, 22), "Sorry - that's wrong !");
  EXPECT_EQ(Chars(h.Screen(), 36, 20, 22), "Paris" + std::string(17, ' '));
}

TEST(TypedAnswer, WindowFormGeometryAndItsWait) {
  LessonHarness h;
  h.tk.PaintArea(1, 1, 80, 25, 7, 0, '.');
  const TextScreen before = h.Screen();
  std::vector<TextScreen> atDelays;
  KeepScreensAtDelays(h, atDelays);
  TypeAnswer(h, "yes");
  const std::string line(30, 'q');
  h.RunText({"#QQ,B,1", line, "The answer", "yes", "#X"});
  // Top 12, Left 23, Bottom 19, Right 56.
  ASSERT_FALSE(atDelays.empty());
  const TextScreen& w = atDelays.back();  // during the 10-second wait
  EXPECT_EQ(Chars(w, 23, 12, 1), "\xC9");
  EXPECT_EQ(Chars(w, 56, 19, 1), "\xBC");
  EXPECT_EQ(w.At(23, 12).attr, 0x3F);
  EXPECT_EQ(Chars(w, 25, 14, 30), line);
  EXPECT_EQ(w.At(25, 14).attr, 0x31);
  EXPECT_EQ(Chars(w, 25, 16, 12), "ANSWER : yes");
  EXPECT_EQ(w.At(25, 16).attr, 0x3F);
  EXPECT_EQ(w.At(34, 16).attr, 0x31);
  EXPECT_EQ(Chars(w, 24, 18, 32), " The answer" + std::string(21, ' '));
  EXPECT_EQ(w.At(24, 18).attr, 0x3F);
  EXPECT_EQ(Chars(atDelays.front(), 25, 18, 21), "Yes - you're right ! ");
  EXPECT_EQ(atDelays.front().At(25, 18).attr, 0x31);
  // 10 000 ms waits 99 steps of 100 ms after the cheer (1300 ms); then the
  // page comes back as it was.
  EXPECT_EQ(h.console.now, 1300 + 9900);
  EXPECT_EQ(h.Screen().Cells(), before.Cells());
}

TEST(TypedAnswer, WindowFormWrongAnswerAndAKeyEndingTheWait) {
  LessonHarness h;
  std::vector<TextScreen> atDelays;
  KeepScreensAtDelays(h, atDelays);
  TypeAnswer(h, "no");
  h.KeyAt(2000, 'x');
  h.RunText({"#QQ,B,1", "Question line", "Answer", "yes", "#X"});
  ASSERT_FALSE(atDelays.empty());
  // Left (77 - 13) / 2 = 32, Top 12: the verdict on row 18.
  EXPECT_EQ(Chars(atDelays.front(), 34, 18, 28), "Sorry - you got that wrong !");
  // The buzz ends at 880 ms; the wait's steps fall at 980, 1080 ... and the
  // key of 2000 ms is seen at the step of 2080.
  EXPECT_EQ(h.console.now, 2080);
}

TEST(TypedAnswer, LineCountsAndFormLetters) {
  {
    // "#QQ,B,15" reads 12 question lines; the 13th is the model answer.
    LessonHarness h;
    std::vector<TextScreen> atDelays;
    KeepScreensAtDelays(h, atDelays);
    TypeAnswer(h, "x");
    std::vector<std::string> lines = {"#QQ,B,15"};
    for (int i = 1; i <= 15; ++i) lines.push_back("line " + std::to_string(i));
    lines.push_back("#X");
    h.RunText(lines);
    ASSERT_FALSE(atDelays.empty());
    // n 12: Top 6, Left (77 - 7) / 2 = 35; the verdict row is 23.
    EXPECT_EQ(Chars(atDelays.back(), 37, 23, 7), "line 13");
    EXPECT_EQ(Chars(atDelays.back(), 37, 19, 7), "line 12");
    // "line 14" was the keyword line (wrong), "line 15" a line of the chapter.
    EXPECT_TRUE(Buzzed(h.console));
    EXPECT_NE(ScreenDump(h.Screen()).find("line 15"), std::string::npos);
  }
  {
    // A blank after the number makes it 0: no question lines.
    LessonHarness h;
    TypeAnswer(h, "abc");
    h.RunText({"#QQ,R,2 ", "Model", "abc", "#X"});
    EXPECT_TRUE(Cheered(h.console));
    EXPECT_EQ(Chars(h.Screen(), 36, 20, 5), "Model");
    EXPECT_EQ(Chars(h.Screen(), 33, 14, 40), std::string(40, ' '));
  }
  {
    // Another form letter asks nothing; the lines are the chapter's.
    LessonHarness h;
    h.RunText({"#QQ,X,1", "shown as text", "#X"});
    EXPECT_TRUE(h.console.atWait.empty());
    EXPECT_NE(ScreenDump(h.Screen()).find("shown as text"), std::string::npos);
  }
}

TEST(TypedAnswer, CompiledChapterAsksAlike) {
  LessonHarness h;
  TypeAnswer(h, "Paris");
  h.RunCompiled({"#QQ,R,1", "Capital?", "Paris it is", "paris", "#X"});
  EXPECT_TRUE(Cheered(h.console));
  EXPECT_EQ(Chars(h.Screen(), 36, 20, 11), "Paris it is");
}

}  // namespace
}  // namespace quill::test

namespace quill::test {
namespace {

// End to end on the headless host: the mouse moving left is 130 like a typed
// é, and types nothing; the typed é is compared as typed.
TEST(TypedAnswerHeadless, TheMouseTypesNothingATypedAccentCounts) {
  const auto dir = MakeLessonDir(
      {{"$yk.chp", "#QQ,B,1\r\nWhat do you drink?\r\nA coffee\r\ncaf\x82\r\n#X\r\n"}});
  struct Case {
    std::string keys;
    bool right;
  } cases[] = {
      {"type caf\xC3\xA9\nEnter\n", true},
      {"type caf\nmouse left\nclick left\nUp\nEnter\n", false},
      {"mouse left\ntype ca\nmouse left\ntype f\xC3\xA9\nEnter\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HeadlessRun run = RunHeadless(dir, c.keys + "snap after\n");
    bool buzz = false, cheer = false;
    for (const auto& ev : run.Sounds()) {
      const int hz = ev["hz"];
      buzz |= hz == 200;
      cheer |= hz >= 300 && hz <= 499;
    }
    EXPECT_EQ(cheer, c.right);
    EXPECT_EQ(buzz, !c.right);
  }
}

}  // namespace
}  // namespace quill::test
