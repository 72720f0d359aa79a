// The multiple-choice test, read piece by piece from a ".TST" file or the
// block inside a compiled chapter. The order of the choices is learnt from
// the screen of a first run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "quiz/quiz.h"
#include "quiz_support.h"

namespace quill::test {
namespace {

struct TestRun {
  std::unique_ptr<LessonHarness> h;
  std::vector<TextScreen> atDelays;
  int runtimeError = 0;
};

TestRun RunTest(Form form, const std::string& block, const std::vector<FakeKey>& keys) {
  TestRun run;
  run.h = std::make_unique<LessonHarness>();
  LessonHarness& h = *run.h;
  KeepScreensAtDelays(h, run.atDelays);
  for (const FakeKey& k : keys) h.Keys({k});
  if (form == Form::Text) {
    h.lesson.Write("QUIZ.TST", std::string("\x03TST", 4) + block);
    h.lesson.Write("$yk.chp", "#QT,T,QUIZ\r\nafter the test\r\n#X\r\n");
  } else {
    h.lesson.Write("$yk.bin", CompileItemsForTest({"#QT,T", RawBytes{block}, "after the test", "#X"}));
  }
  h.s.FileName = "$yk";
  try {
    RunChapter(h.s);
  } catch (const OutOfKeys&) {
    h.ranOutOfKeys = true;
  } catch (const RuntimeError& e) {
    run.runtimeError = e.code();
  }
  return run;
}

// The display position of the right choice (C1) on a question screen.
int RightPosition(const TextScreen& sc, int choices) {
  const ChoiceRows rows = ChoiceLayout(choices);
  for (int i = 1; i <= choices; ++i)
    if (Chars(sc, 7, rows.first + (i - 1) * rows.step, 2) == "C1") return i;
  return 0;
}

class MultipleChoice : public ::testing::TestWithParam<Form> {};
INSTANTIATE_TEST_SUITE_P(BothForms, MultipleChoice, ::testing::Values(Form::Text, Form::Compiled),
                         FormName);

TEST_P(MultipleChoice, QuestionAndChoiceLayout) {
  struct Case {
    int lines, choices;
    int firstLineRow;
    std::vector<int> rows;
  } cases[] = {
      {2, 1, 6, {16}},
      {2, 2, 6, {16, 18}},
      {2, 3, 6, {16, 18, 20}},
      {4, 4, 6, {17, 18, 19, 20}},
      {6, 5, 5, {17, 18, 19, 20, 21}},
      {6, 6, 5, {16, 17, 18, 19, 20, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, " + std::to_string(c.choices) + " choices");
    TestData t = SampleTest(3, {SampleQuestion(c.lines, c.choices)});
    t.questions[0].lines[0] = std::string(40, 'w');  // the longest line: column (80 - 40) / 2
    TestRun run = RunTest(GetParam(), TestBlock(t), {});
    ASSERT_FALSE(run.h->console.atWait.empty());
    const TextScreen& sc = run.h->console.atWait.front();
    EXPECT_NE(Row(sc, 2).find("Test one"), std::string::npos);
    EXPECT_EQ(Chars(sc, 20, c.firstLineRow, 40), std::string(40, 'w'));
    EXPECT_EQ(Chars(sc, 20, c.firstLineRow + 1, 6), "Line 2");
    EXPECT_EQ(sc.At(20, c.firstLineRow).attr, 0x0E);
    std::vector<bool> seen(7, false);
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(Chars(sc, 3, c.rows[i], 3), std::string(" ") + static_cast<char>('A' + i) + ".");
      EXPECT_EQ(sc.At(3, c.rows[i]).attr, i == 0 ? 0x4F : 0x70);
      const int k = Chars(sc, 8, c.rows[i], 1)[0] - '0';
      ASSERT_TRUE(k >= 1 && k <= c.choices);
      EXPECT_FALSE(seen[static_cast<size_t>(k)]);
      seen[static_cast<size_t>(k)] = true;
      EXPECT_EQ(sc.At(7, c.rows[i]).attr, 0x0E);
    }
    EXPECT_EQ(Chars(sc, 2, 25, 77),
              "Use SPACEBAR or MOUSE to move Cursor.  Press ENTER or MOUSE button to select.");
    EXPECT_EQ(Chars(sc, 3, 23, 6), "      ");  // no hint, no HINT entry
  }
}

// Mode 2: wrong then right passes, two wrongs fail; the highlight stays on
// the entry last chosen. One failed of two: grade 5, comments 7 and 8.
TEST_P(MultipleChoice, ModeTwoAndTheHighlightKeptAfterAWrongAnswer) {
  const std::string block = TestBlock(SampleTest(2, {SampleQuestion(1, 3), SampleQuestion(1, 3)}));
  TestRun learn = RunTest(GetParam(), block, {});
  const int right1 = RightPosition(learn.h->console.atWait.at(0), 3);
  ASSERT_NE(right1, 0);
  const int wrong1 = right1 % 3 + 1;
  std::vector<FakeKey> keys;

  // The second question's order is learnt on the way the real run takes,
  // since the clock at its shuffle depends on the answers before.
  keys = PickKeys(wrong1);
  // From wrong1 to right1, going forward with wrap-around.
  for (int i = 0; i < (right1 - wrong1 + 3) % 3; ++i) keys.push_back(key::Space);
  keys.push_back(key::Enter);
  TestRun learn3 = RunTest(GetParam(), block, keys);
  const int second = RightPosition(learn3.h->console.atWait.back(), 3);
  const int wrongSecond = second % 3 + 1;
  for (const FakeKey& k : PickKeys(wrongSecond)) keys.push_back(k);
  keys.push_back(key::Enter);  // the same entry again: the second wrong answer
  TestRun run = RunTest(GetParam(), block, keys);
  EXPECT_FALSE(run.h->ranOutOfKeys);
  // After the first wrong answer the highlight stood on it.
  const auto& waits = run.h->console.atWait;
  const ChoiceRows rows = ChoiceLayout(3);
  const size_t afterWrong = static_cast<size_t>(wrong1);  // waits: wrong1 - 1 Spaces, Enter
  ASSERT_GT(waits.size(), afterWrong);
  EXPECT_EQ(waits[afterWrong].At(3, rows.first + (wrong1 - 1) * rows.step).attr, 0x4F);
  EXPECT_TRUE(IsResultsScreen(run.h->Screen()));
  const std::string dump = ScreenDump(run.h->Screen());
  EXPECT_NE(dump.find("comment 7"), std::string::npos) << dump;
  EXPECT_NE(dump.find("comment 8"), std::string::npos);
  EXPECT_EQ(CountTone(run.h->console, 800), 1);
  EXPECT_NE(dump.find("after the test"), std::string::npos) << dump;
}

TEST_P(MultipleChoice, ModeOneNeverFailsModeThreeAlwaysFinishes) {
  for (uint8_t mode : {1, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::string block = TestBlock(SampleTest(mode, {SampleQuestion(1, 2)}));
    TestRun learn = RunTest(GetParam(), block, {});
    const int right = RightPosition(learn.h->console.atWait.at(0), 2);
    const int wrong = right % 2 + 1;
    std::vector<FakeKey> keys = PickKeys(wrong);
    if (mode == 1) keys.push_back(right > wrong ? key::Down : key::Up), keys.push_back(key::Enter);
    TestRun run = RunTest(GetParam(), block, keys);
    EXPECT_FALSE(run.h->ranOutOfKeys);
    const std::string dump = ScreenDump(run.h->Screen());
    // Mode 1 shows every question right (grade 10), mode 3 the one wrong.
    EXPECT_NE(dump.find(mode == 1 ? "comment 11" : "comment 1 "), std::string::npos) << dump;
  }
}

TEST_P(MultipleChoice, HintEntryAndWindow) {
  TestData t = SampleTest(3, {SampleQuestion(2, 3, true)});
  const std::string block = TestBlock(t);
  TestRun learn = RunTest(GetParam(), block, {});
  const TextScreen& q = learn.h->console.atWait.at(0);
  EXPECT_EQ(Chars(q, 3, 23, 6), " HINT ");
  EXPECT_EQ(q.At(3, 23).attr, 0x70);
  const int right = RightPosition(q, 3);

  struct Case {
    std::string name;
    FakeKey close;
    bool closes;
  } cases[] = {
      {"Enter", key::Enter, true},        {"Esc", key::Esc, true},
      {"right button", key::RightButton, true}, {"mouse right", key::MouseRight, true},
      {"left button", key::LeftButton, false},  {"typed 131", Typed(131), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back from the first entry wraps to HINT; choose it, then the key.
    std::vector<FakeKey> keys = {key::Up, key::Enter, c.close};
    if (c.closes) {
      // Back on HINT after the hint: forward wraps to the first entry.
      keys.push_back(key::Space);
      for (int i = 1; i < right; ++i) keys.push_back(key::Space);
      keys.push_back(key::Enter);
    }
    TestRun run = RunTest(GetParam(), block, keys);
    const auto& waits = run.h->console.atWait;
    ASSERT_GE(waits.size(), 3u);
    // The window: hint of 2 lines, 20 wide: Top 11, Left 28, Bottom 15, Right 51.
    const TextScreen& w = waits[2];
    EXPECT_EQ(Chars(w, 28, 11, 1), "\xC9");
    EXPECT_EQ(Chars(w, 51, 15, 1), "\xBC");
    EXPECT_EQ(w.At(28, 11).attr, 0x4E);
    EXPECT_EQ(Chars(w, 30, 12, 13), "hint line one");
    EXPECT_EQ(Chars(w, 30, 13, 13), "hint line two");
    EXPECT_EQ(w.At(30, 12).attr, 0x4E);
    if (c.closes) {
      EXPECT_FALSE(run.h->ranOutOfKeys);
      ASSERT_GE(waits.size(), 4u);
      // The screen under the window is back, the highlight on HINT.
      EXPECT_EQ(Chars(waits[3], 28, 11, 24), Chars(q, 28, 11, 24));
      EXPECT_EQ(waits[3].At(3, 23).attr, 0x4F);
      EXPECT_TRUE(IsResultsScreen(run.h->Screen()));
    } else {
      EXPECT_TRUE(run.h->ranOutOfKeys);
      EXPECT_EQ(waits.size(), 4u);  // still waiting in the window
      EXPECT_EQ(Chars(waits[3], 30, 12, 13), "hint line one");
    }
  }
}

TEST_P(MultipleChoice, GeneralHintFirstAndNoQuestionsNoResults) {
  TestData t = SampleTest(3, {});
  t.hasHint = true;
  t.hint = {10, {"general"}};
  TestRun run = RunTest(GetParam(), TestBlock(t), {key::Enter});
  EXPECT_FALSE(run.h->ranOutOfKeys);
  ASSERT_EQ(run.h->console.atWait.size(), 1u);
  const TextScreen& w = run.h->console.atWait[0];
  // One line, 10 wide: Top 12, Left 33.
  EXPECT_EQ(Chars(w, 35, 13, 7), "general");
  EXPECT_NE(Row(w, 2).find("Test one"), std::string::npos);
  EXPECT_FALSE(IsResultsScreen(run.h->Screen()));
  EXPECT_NE(ScreenDump(run.h->Screen()).find("after the test"), std::string::npos);
  EXPECT_EQ(run.h->s.GradeComments[12], "comment 12");
}

// Cut short after the second question: two questions are asked, then the
// read of the third marker fails with run-time error 100.
TEST_P(MultipleChoice, ReadPieceByPiece) {
  TestData t = SampleTest(3, {SampleQuestion(1, 1), SampleQuestion(1, 1), SampleQuestion(1, 1)});
  std::string block = TestBlock(t);
  const size_t question = 1 + 1 + 1 + 2 + 71 + 71;  // marker, counts, flag, line, choice
  block.resize(31 + 1 + 2 + 2 * question);
  TestRun run = RunTest(GetParam(), block, {key::Enter, key::Enter, key::Enter});
  EXPECT_EQ(run.runtimeError, ioerr::ReadPastEnd);
  EXPECT_EQ(run.h->console.atWait.size(), 2u);
  EXPECT_EQ(CountTone(run.h->console, 800), 2);
}

TEST_P(MultipleChoice, MalformedPiecesEndTheChapterWhenTheyAreRead) {
  struct Case {
    std::string name;
    std::function<void(TestData&)> spoil;
    size_t asked;  // questions asked before the fault
  } cases[] = {
      {"marking 0", [](TestData& t) { t.marking = 0; }, 0},
      {"hint 76 wide", [](TestData& t) { t.questions[1].hasHint = true, t.questions[1].hint = {76, {"x"}}; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestData t = SampleTest(3, {SampleQuestion(1, 1), SampleQuestion(1, 1)});
    c.spoil(t);
    TestRun run = RunTest(GetParam(), TestBlock(t), {key::Enter, key::Enter});
    EXPECT_EQ(run.h->console.atWait.size(), c.asked);
    ASSERT_FALSE(run.atDelays.empty());
    EXPECT_EQ(Row(run.atDelays.back(), 1).substr(0, 46), "ERROR - The file is not in the correct format.");
    EXPECT_EQ(ScreenDump(run.h->Screen()).find("after the test"), std::string::npos);
  }
  {
    // Seven choices: the reader refuses the count.
    std::string block = TestBlock(SampleTest(3, {SampleQuestion(1, 6)}));
    block[31 + 1 + 2 + 1 + 1] = 7;
    TestRun run = RunTest(GetParam(), block, {});
    EXPECT_TRUE(run.h->console.atWait.empty());
    EXPECT_EQ(ScreenDump(run.h->Screen()).find("after the test"), std::string::npos);
  }
}

}  // namespace
}  // namespace quill::test
