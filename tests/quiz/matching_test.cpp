// The matching quiz, from a ".QIZ" file beside a text chapter and from the
// block inside a compiled chapter. The answers' order is learnt from the
// screen of a first run: the same lesson on the same virtual clock shuffles
// the same way.
#include <gtest/gtest.h>

#include <memory>

#include "quiz/quiz.h"
#include "quiz_support.h"

namespace quill::test {
namespace {

std::unique_ptr<LessonHarness> RunQuiz(Form form, const QuizData& quiz,
                                       const std::vector<FakeKey>& keys, int64_t start = 0,
                                       std::vector<TextScreen>* atDelays = nullptr) {
  auto h = std::make_unique<LessonHarness>();
  if (atDelays) KeepScreensAtDelays(*h, *atDelays);
  h->console.now = start;
  for (const FakeKey& k : keys) h->Keys({k});
  if (form == Form::Text) {
    h->lesson.Write("ANIMALS.QIZ", AsString(QuizFileBytes(quiz)));
    h->RunText({"#QT,Q,ANIMALS", "after the quiz", "#X"});
  } else {
    h->lesson.Write("$yk.bin", CompileItemsForTest({"#QT,Q", RawBytes{QuizBlock(quiz)},
                                                    "after the quiz", "#X"}));
    h->s.FileName = "$yk";
    try {
      RunChapter(h->s);
    } catch (const OutOfKeys&) {
      h->ranOutOfKeys = true;
    }
  }
  return h;
}

int RowOf(int n, int i) { return n <= 5 ? 10 + (i - 1) * 2 : 10 + (i - 1); }

// position[k] = the row position showing answer k, read off the first screen.
std::vector<int> LearnPositions(Form form, const QuizData& quiz, int64_t start = 0) {
  auto h = RunQuiz(form, quiz, {}, start);
  EXPECT_TRUE(h->ranOutOfKeys);
  const int n = static_cast<int>(quiz.pairs.size());
  std::vector<int> position(static_cast<size_t>(n) + 1, 0);
  const TextScreen& sc = h->console.atWait.at(0);
  for (int i = 1; i <= n; ++i) {
    std::string text = Chars(sc, quiz.answerColumn + 4, RowOf(n, i), 3);
    int k = std::stoi(text.substr(1));
    position[static_cast<size_t>(k)] = i;
  }
  return position;
}

// Keys answering question q with the answer at position p.
void Answer(std::vector<FakeKey>& keys, int q, int p) {
  for (const FakeKey& k : PickKeys(q)) keys.push_back(k);
  for (const FakeKey& k : PickKeys(p)) keys.push_back(k);
}

class Matching : public ::testing::TestWithParam<Form> {};
INSTANTIATE_TEST_SUITE_P(BothForms, Matching, ::testing::Values(Form::Text, Form::Compiled),
                         FormName);

TEST_P(Matching, LayoutForFiveSixAndTenPairs) {
  for (int n : {5, 6, 10}) {
    SCOPED_TRACE("pairs " + std::to_string(n));
    const QuizData quiz = SampleQuiz(n, 3);
    auto h = RunQuiz(GetParam(), quiz, {});
    const TextScreen& sc = h->console.atWait.at(0);
    EXPECT_NE(Row(sc, 2).find("Animals"), std::string::npos);
    EXPECT_EQ(Chars(sc, 3, 5, 17), "Match each animal");
    EXPECT_EQ(Chars(sc, 3, 6, 15), "with its sound.");
    std::vector<bool> seen(static_cast<size_t>(n) + 1, false);
    for (int i = 1; i <= n; ++i) {
      const int row = RowOf(n, i);
      const std::string q = "Q" + std::to_string(i);
      EXPECT_EQ(Chars(sc, 5, row, 2), std::string(1, static_cast<char>('A' + i - 1)) + ".");
      EXPECT_EQ(Chars(sc, 9, row, static_cast<int>(q.size())), q);
      EXPECT_EQ(Chars(sc, 45, row, 2), std::string(1, static_cast<char>('a' + i - 1)) + ".");
      EXPECT_EQ(sc.At(9, row).attr, 0x0E);
      EXPECT_EQ(sc.At(45, row).attr, 0x0F);
      EXPECT_EQ(sc.At(49, row).attr, 0x0E);
      const int k = std::stoi(Chars(sc, 50, row, 2));
      ASSERT_TRUE(k >= 1 && k <= n);
      EXPECT_FALSE(seen[static_cast<size_t>(k)]) << "answer " << k << " shown twice";
      seen[static_cast<size_t>(k)] = true;
      if (n <= 5) {
        EXPECT_EQ(Chars(sc, 5, row + 1, 2), "  ");  // a blank row between items
      }
    }
    // The first question marker is highlighted, the instruction on row 23.
    EXPECT_EQ(sc.At(5, 10).attr, 0x4F);
    EXPECT_EQ(Chars(sc, 2, 23, 77),
              "Use SPACEBAR or MOUSE to move Cursor.  Press ENTER or MOUSE button to select.");
    EXPECT_EQ(sc.At(2, 23).attr, 0x4E);
    EXPECT_FALSE(sc.Cursor().visible);
  }
}

TEST_P(Matching, ClockSeedsTheOrder) {
  const QuizData quiz = SampleQuiz(10, 3);
  EXPECT_EQ(LearnPositions(GetParam(), quiz, 0), LearnPositions(GetParam(), quiz, 0));
  EXPECT_NE(LearnPositions(GetParam(), quiz, 0), LearnPositions(GetParam(), quiz, 777));
}

// Every answer in mode 3 right, or every one wrong: the results get the
// Wrong count (0 gives grade 10 with comments 11 and 12, N gives grade 0
// with comments 1 and 2); then the chapter goes on behind the quiz.
TEST_P(Matching, ModeThreeAllRightAndAllWrong) {
  const int n = 3;
  const QuizData quiz = SampleQuiz(n, 3);
  const std::vector<int> pos = LearnPositions(GetParam(), quiz);
  for (bool right : {true, false}) {
    SCOPED_TRACE(right ? "all right" : "all wrong");
    std::vector<FakeKey> keys;
    for (int q = 1; q <= n; ++q) {
      const int p = pos[static_cast<size_t>(q)];
      Answer(keys, q, right ? p : p % n + 1);
    }
    auto h = RunQuiz(GetParam(), quiz, keys);
    EXPECT_FALSE(h->ranOutOfKeys);
    EXPECT_EQ(CountTone(h->console, 800), right ? n : 0);  // the alert tone of a right answer
    EXPECT_EQ(Buzzed(h->console), !right);
    const std::string dump = ScreenDump(h->Screen());
    EXPECT_NE(dump.find("TEST  RESULTS"), std::string::npos);
    EXPECT_NE(dump.find(right ? "comment 11" : "comment 1 "), std::string::npos) << dump;
    EXPECT_NE(dump.find(right ? "comment 12" : "comment 2 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("after the quiz"), std::string::npos);
    EXPECT_EQ(h->s.TitleText, "");  // restored: the chapter had no title
  }
}

TEST_P(Matching, ModeTwoGivesTwoTries) {
  const int n = 2;
  const QuizData quiz = SampleQuiz(n, 2);
  const std::vector<int> pos = LearnPositions(GetParam(), quiz);
  // Question 1: wrong, then right (counts right). Question 2: wrong twice.
  const int right1 = pos[1], wrong1 = pos[1] % n + 1;
  const int wrong2 = pos[2] % n + 1;
  std::vector<FakeKey> keys;
  Answer(keys, 1, wrong1);
  for (const FakeKey& k : PickKeys(right1)) keys.push_back(k);
  Answer(keys, 2, wrong2);
  for (const FakeKey& k : PickKeys(wrong2)) keys.push_back(k);
  auto h = RunQuiz(GetParam(), quiz, keys);
  EXPECT_FALSE(h->ranOutOfKeys);
  // One wrong of two: grade 5, comments 7 and 8.
  const std::string dump = ScreenDump(h->Screen());
  EXPECT_NE(dump.find("comment 7"), std::string::npos) << dump;
  EXPECT_EQ(CountTone(h->console, 800), 1);
}

TEST_P(Matching, ModeOneRepeatsUntilRightAndShowsNoResults) {
  const int n = 2;
  const QuizData quiz = SampleQuiz(n, 1);
  const std::vector<int> pos = LearnPositions(GetParam(), quiz);
  std::vector<FakeKey> keys;
  Answer(keys, 1, pos[1] % n + 1);
  for (int i = 0; i < 3; ++i)
    for (const FakeKey& k : PickKeys(pos[1] % n + 1)) keys.push_back(k);
  for (const FakeKey& k : PickKeys(pos[1])) keys.push_back(k);
  Answer(keys, 2, pos[2]);
  auto h = RunQuiz(GetParam(), quiz, keys);
  EXPECT_FALSE(h->ranOutOfKeys);
  EXPECT_EQ(CountTone(h->console, 800), 2);
  for (const TextScreen& w : h->console.atWait) EXPECT_FALSE(IsResultsScreen(w));
  EXPECT_FALSE(IsResultsScreen(h->Screen()));
  EXPECT_NE(ScreenDump(h->Screen()).find("after the quiz"), std::string::npos);
}

TEST_P(Matching, AnsweredQuestionCannotBeChosenAgain) {
  const int n = 2;
  const QuizData quiz = SampleQuiz(n, 3);
  const std::vector<int> pos = LearnPositions(GetParam(), quiz);
  std::vector<FakeKey> keys;
  Answer(keys, 1, pos[1]);
  keys.push_back(key::Enter);  // question 1 again
  Answer(keys, 2, pos[2]);
  std::vector<TextScreen> atDelays;
  auto h = RunQuiz(GetParam(), quiz, keys, 0, &atDelays);
  EXPECT_FALSE(h->ranOutOfKeys);
  // The line stands for the 2-second wait (19 steps of 100 ms), then the
  // reader picks again.
  int steps = 0;
  for (const TextScreen& w : atDelays)
    steps += Chars(w, 2, 23, 78) ==
             " This question has already been answered.  Try another.                       ";
  EXPECT_EQ(steps, 19);
  EXPECT_EQ(CountTone(h->console, 800), 2);
}

// While an answer is picked, the question blinks and its marker keeps the
// highlight; a right answer flashes for a second, then the question stays
// in 15 on 0. The mouse moves the highlight like the keys, wrapping round.
TEST_P(Matching, HighlightsAndTheMouse) {
  const int n = 3;
  const QuizData quiz = SampleQuiz(n, 3);
  const std::vector<int> pos = LearnPositions(GetParam(), quiz);
  std::vector<FakeKey> keys = {key::MouseUp, key::MouseLeft, key::LeftButton};  // question 2
  // To answer position p from 1 by going back: p == 1 stays.
  const int p = pos[2];
  for (int i = 0; i < (n - p + 1) % n; ++i) keys.push_back(key::Up);
  keys.push_back(key::LeftButton);
  std::vector<TextScreen> atDelays;
  auto h = RunQuiz(GetParam(), quiz, keys, 0, &atDelays);
  ASSERT_GE(h->console.atWait.size(), 4u);
  // The flash: after the alert tone, the right answer in blinking white on
  // red for the 9 steps of 100 ms of a 1000 ms wait.
  int flashSteps = 0;
  for (const TextScreen& w : atDelays) flashSteps += w.At(49, RowOf(n, p)).attr == 0xCF;
  EXPECT_EQ(flashSteps, 9);
  const TextScreen& answering = h->console.atWait[3];
  EXPECT_EQ(answering.At(9, RowOf(n, 2)).attr, 0x8F);  // blinking white on black
  EXPECT_EQ(answering.At(5, RowOf(n, 2)).attr, 0x4F);
  EXPECT_EQ(answering.At(45, RowOf(n, 1)).attr, 0x4F);
  const TextScreen& next = h->console.atWait.back();
  EXPECT_EQ(next.At(9, RowOf(n, 2)).attr, 0x0F);
  EXPECT_EQ(next.At(49, RowOf(n, p)).attr, 0x0E);
  EXPECT_EQ(CountTone(h->console, 800), 1);
}

TEST(MatchingText, FileErrors) {
  struct Case {
    std::string name;
    std::string file;  // written as ANIMALS.QIZ when not empty
    std::string line;
    std::string message;  // "" when nothing is reported
    bool chapterGoesOn;
  };
  QuizData bad = SampleQuiz(2, 4);
  QuizData zero = SampleQuiz(1, 3);
  std::string zeroBytes = AsString(QuizFileBytes(zero));
  zeroBytes[4 + 216] = 0;  // PairCount 0
  std::string elevenBytes = AsString(QuizFileBytes(SampleQuiz(10, 3)));
  elevenBytes[4 + 216] = 11;
  const Case cases[] = {
      {"missing", "", "#QT,Q,ANIMALS", "ERROR - Unable to find the file ANIMALS.QIZ.", false},
      {"test signature", AsString(TestFileBytes(SampleTest(3, {}))), "#QT,Q,ANIMALS",
       "ERROR - The file is not in the correct format.", false},
      {"marking 4", AsString(QuizFileBytes(bad)), "#QT,Q,ANIMALS",
       "ERROR - The file is not in the correct format.", false},
      {"no pairs", zeroBytes, "#QT,Q,ANIMALS", "ERROR - The file is not in the correct format.",
       false},
      {"eleven pairs", elevenBytes, "#QT,Q,ANIMALS",
       "ERROR - The file is not in the correct format.", false},
      {"unknown kind", "", "#QT,X,ANIMALS", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LessonHarness h;
    std::vector<TextScreen> atDelays;
    KeepScreensAtDelays(h, atDelays);
    if (!c.file.empty()) h.lesson.Write("ANIMALS.QIZ", c.file);
    h.RunText({c.line, "goes on", "#X"});
    if (!c.message.empty()) {
      ASSERT_FALSE(atDelays.empty());
      EXPECT_EQ(Row(atDelays.front(), 1).substr(0, c.message.size()), c.message);
      EXPECT_EQ(h.console.delays.front(), 10000);
    }
    EXPECT_EQ(ScreenDump(h.Screen()).find("goes on") != std::string::npos, c.chapterGoesOn);
  }
}

TEST(MatchingText, TheNameLosesItsFolderAndExtension) {
  LessonHarness h;
  h.lesson.Write("ANIMALS.QIZ", AsString(QuizFileBytes(SampleQuiz(1, 3))));
  h.Keys({key::Enter, key::Enter});
  h.RunText({"#QT,Q,C:\\LESSON\\ANIMALS.XYZ", "#X"});
  EXPECT_FALSE(h.ranOutOfKeys);
  EXPECT_TRUE(IsResultsScreen(h.Screen()));
}

TEST(MatchingCompiled, AMalformedBlockEndsTheChapter) {
  LessonHarness h;
  std::vector<TextScreen> atDelays;
  KeepScreensAtDelays(h, atDelays);
  h.lesson.Write("$yk.bin", CompileItemsForTest({"#QT,Q", RawBytes{QuizBlock(SampleQuiz(2, 0))},
                                                 "after the quiz", "#X"}));
  h.s.FileName = "$yk";
  RunChapter(h.s);
  ASSERT_FALSE(atDelays.empty());
  EXPECT_EQ(Row(atDelays.front(), 1).substr(0, 46), "ERROR - The file is not in the correct format.");
  EXPECT_EQ(ScreenDump(h.Screen()).find("after the quiz"), std::string::npos);
}

}  // namespace
}  // namespace quill::test
