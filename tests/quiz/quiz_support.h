// Helpers of the question tests: what the speaker said, and the screen as it
// stood during the sounds and waits.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/lesson_harness.h"

namespace quill::test {

// The two forms of a chapter, for the tests that play each case in both.
enum class Form { Text, Compiled };
inline std::string FormName(const ::testing::TestParamInfo<Form>& param) {
  return param.param == Form::Text ? "Text" : "Compiled";
}

// Types `text` (code page 437 bytes) and Enter.
inline void TypeAnswer(LessonHarness& h, std::string_view text) {
  h.Type(text);
  h.Keys({key::Enter});
}

// The verdict sound of a question: the buzz is 200 Hz, the cheer 300 to
// 499 Hz, the alert tone 800 then 600 Hz.
inline bool Buzzed(const ScriptedConsole& c) {
  return std::any_of(c.tones.begin(), c.tones.end(), [](const auto& t) { return t.hz == 200; });
}
inline bool Cheered(const ScriptedConsole& c) {
  return std::any_of(c.tones.begin(), c.tones.end(),
                     [](const auto& t) { return t.hz >= 300 && t.hz <= 499; });
}
inline int CountTone(const ScriptedConsole& c, int hz) {
  return static_cast<int>(
      std::count_if(c.tones.begin(), c.tones.end(), [hz](const auto& t) { return t.hz == hz; }));
}

// Keeps the screen shown at every delay.
inline void KeepScreensAtDelays(LessonHarness& h, std::vector<TextScreen>& screens) {
  h.console.onDelay = [&screens](ScriptedConsole& c, int) { screens.push_back(c.shown); };
}

}  // namespace quill::test

#include "files/block.h"
#include "files/quiz_file.h"

namespace quill::test {

// A quiz of n pairs "Qk" / "Ak", questions at column 5, answers at 45.
inline QuizData SampleQuiz(int n, uint8_t marking) {
  QuizData q;
  q.title = "Animals";
  q.marking = marking;
  q.introColumn = 3;
  q.intro = {"Match each animal", "with its sound.", ""};
  q.questionColumn = 5;
  q.answerColumn = 45;
  for (int k = 1; k <= n; ++k) q.pairs.emplace_back("Q" + std::to_string(k), "A" + std::to_string(k));
  for (int i = 0; i < 12; ++i) q.comments[static_cast<size_t>(i)] = "comment " + std::to_string(i + 1);
  return q;
}

// A test question with `choices` choices "Ck" (C1 right) and `lines` lines.
inline TestQuestion SampleQuestion(int lines, int choices, bool hint = false) {
  TestQuestion q;
  for (int i = 1; i <= lines; ++i) q.lines.push_back("Line " + std::to_string(i));
  for (int i = 1; i <= choices; ++i) q.choices.push_back("C" + std::to_string(i));
  q.hasHint = hint;
  if (hint) q.hint = {20, {"hint line one", "hint line two"}};
  return q;
}

inline TestData SampleTest(uint8_t marking, std::vector<TestQuestion> questions) {
  TestData t;
  t.title = "Test one";
  t.marking = marking;
  t.questions = std::move(questions);
  t.endMarker = 0;
  for (int i = 0; i < 12; ++i) t.comments[static_cast<size_t>(i)] = "comment " + std::to_string(i + 1);
  return t;
}

inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }
inline std::string QuizBlock(const QuizData& q) {
  BlockWriter w;
  WriteQuizBlock(w, q);
  return AsString(w.Out());
}
inline std::string TestBlock(const TestData& t) {
  BlockWriter w;
  WriteTestBlock(w, t);
  return AsString(w.Out());
}

// The keys that move the highlight from the first label to label k and
// choose it.
inline std::vector<FakeKey> PickKeys(int k) {
  std::vector<FakeKey> keys(static_cast<size_t>(k - 1), FakeKey(key::Space));
  keys.push_back(key::Enter);
  return keys;
}

inline bool IsResultsScreen(const TextScreen& sc) {
  return ScreenDump(sc).find("* * *  TEST  RESULTS  * * *") != std::string::npos;
}

}  // namespace quill::test
