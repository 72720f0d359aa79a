/*
 * Turns quiz and test blocks into structs and back into bytes. The fields carry no tags, so each
 * writer has to put them out in the same order and with the same length limits as its reader takes
 * them. A quiz is read in one pass, while ReadTestBlock drives a TestReader, whose calls must
 * follow the block because they share one reader position. The functions for whole files put the
 * kind signature in front and leave the rest to the block functions.
 */
#include "files/quiz_file.h"

namespace quill {

// The block stores no count for the grade comments, so the 12 here has to agree with the size of
// GradeCommentTable, which WriteComments walks whole.
static void ReadComments(BlockReader& r, GradeCommentTable& c) {
  for (int i = 0; i < 12; ++i) c[i] = r.Counted(20, "grade comment " + std::to_string(i + 1));
}

static void WriteComments(BlockWriter& w, const GradeCommentTable& c) {
  for (const auto& s : c) w.Counted(s, 20);
}

QuizData ReadQuizBlock(BlockReader& r) {
  QuizData q;
  q.title = r.Counted(30, "the quiz title");
  q.marking = r.Byte("the marking mode");
  q.introColumn = r.Byte("the introduction column");
  for (int i = 0; i < 3; ++i) q.intro[i] = r.Counted(60, "introduction line " + std::to_string(i + 1));
  // Taken before the count is read, so that a bad count is reported at its own byte and not at the
  // one behind it.
  int64_t at = r.Pos();
  int n = r.Byte("the pair count");
  if (n < 1 || n > kQuizMaxPairs)
    r.Fail(at, "the quiz has " + std::to_string(n) + " pairs; it must have 1 to " + std::to_string(kQuizMaxPairs));
  q.questionColumn = r.Byte("the question column");
  q.answerColumn = r.Byte("the answer column");
  // The block holds all questions first and then all answers, so both lists are gathered before
  // they are paired by index: two pairs are stored as question 1, question 2, answer 1, answer 2.
  std::vector<std::string> qs, as;
  for (int i = 1; i <= n; ++i) qs.push_back(r.Counted(35, "question " + std::to_string(i)));
  for (int i = 1; i <= n; ++i) as.push_back(r.Counted(35, "answer " + std::to_string(i)));
  for (int i = 0; i < n; ++i) q.pairs.emplace_back(qs[i], as[i]);
  ReadComments(r, q.comments);
  return q;
}

void WriteQuizBlock(BlockWriter& w, const QuizData& q) {
  w.Counted(q.title, 30);
  w.Byte(q.marking);
  w.Byte(q.introColumn);
  for (const auto& s : q.intro) w.Counted(s, 60);
  w.Byte(static_cast<uint8_t>(q.pairs.size()));
  w.Byte(q.questionColumn);
  w.Byte(q.answerColumn);
  // Two passes keep the stored order, every question ahead of the first answer.
  for (const auto& p : q.pairs) w.Counted(p.first, 35);
  for (const auto& p : q.pairs) w.Counted(p.second, 35);
  WriteComments(w, q.comments);
}

// Takes the line count, then the width, then the lines. A count of 0 is accepted and gives a hint
// with a width but no text.
static HintBlock ReadHint(BlockReader& r, const std::string& what) {
  HintBlock h;
  int64_t at = r.Pos();
  int n = r.Byte("the line count of " + what);
  if (n > kHintMaxLines)
    r.Fail(at, what + " has " + std::to_string(n) + " lines; at most " + std::to_string(kHintMaxLines) + " fit");
  at = r.Pos();
  h.width = r.Byte("the width of " + what);
  if (h.width > kHintMaxWidth)
    r.Fail(at, what + " is " + std::to_string(h.width) + " columns wide; at most " + std::to_string(kHintMaxWidth) +
                   " fit the screen");
  for (int i = 1; i <= n; ++i) h.lines.push_back(r.Counted(70, "line " + std::to_string(i) + " of " + what));
  return h;
}

static void WriteHint(BlockWriter& w, const HintBlock& h) {
  w.Byte(static_cast<uint8_t>(h.lines.size()));
  w.Byte(h.width);
  for (const auto& s : h.lines) w.Counted(s, 70);
}

TestHeader TestReader::ReadHeader() {
  TestHeader h;
  h.title = r_.Counted(30, "the test title");
  h.marking = r_.Byte("the marking mode");
  // The flag is a counted string of at most one character. Anything other than exactly "Y" means
  // no hint, and then no hint bytes are read.
  h.hasHint = r_.Counted(1, "the general hint flag") == "Y";
  if (h.hasHint) h.hint = ReadHint(r_, "the general hint");
  return h;
}

// The marker byte is consumed in either case, so after an empty result the reader stands at the
// first grade comment. Calling again then would take a comment's byte for a marker.
std::optional<TestQuestion> TestReader::NextQuestion() {
  int64_t at = r_.Pos();
  uint8_t marker = r_.Byte("a question marker");
  if (marker != kQuestionMarker) {
    endMarker_ = marker;
    return std::nullopt;
  }
  // Tested only once a question marker has been seen: ten questions and an end marker pass, while
  // an eleventh question marker fails.
  if (asked_ == kTestMaxQuestions) r_.Fail(at, "more than " + std::to_string(kTestMaxQuestions) + " questions");
  std::string qn = "question " + std::to_string(++asked_);
  TestQuestion q;
  at = r_.Pos();
  int lines = r_.Byte("the line count of " + qn);
  if (lines > kTestMaxLines)
    r_.Fail(at, qn + " has " + std::to_string(lines) + " lines; at most " + std::to_string(kTestMaxLines) + " fit");
  at = r_.Pos();
  int choices = r_.Byte("the choice count of " + qn);
  if (choices < 1 || choices > kTestMaxChoices)
    r_.Fail(at, qn + " has " + std::to_string(choices) + " choices; it must have 1 to " +
                    std::to_string(kTestMaxChoices));
  q.hasHint = r_.Counted(1, "the hint flag of " + qn) == "Y";
  for (int i = 1; i <= lines; ++i) q.lines.push_back(r_.Counted(70, "line " + std::to_string(i) + " of " + qn));
  for (int i = 1; i <= choices; ++i)
    q.choices.push_back(r_.Counted(70, "choice " + std::to_string(i) + " of " + qn));
  if (q.hasHint) q.hint = ReadHint(r_, "the hint of " + qn);
  return q;
}

GradeCommentTable TestReader::ReadComments() {
  GradeCommentTable c;
  // The qualifier is needed because the plain name would find this member, which takes no
  // arguments, and hide the function above.
  quill::ReadComments(r_, c);
  return c;
}

TestData ReadTestBlock(BlockReader& r) {
  TestReader reader(r);
  TestData t;
  // The cast assigns just the TestHeader part of t and leaves its questions and comments alone.
  static_cast<TestHeader&>(t) = reader.ReadHeader();
  while (auto q = reader.NextQuestion()) t.questions.push_back(std::move(*q));
  // Holds the final byte only after NextQuestion has returned nothing, so this must follow the
  // loop. Keeping it lets WriteTestBlock put the same byte back.
  t.endMarker = reader.EndMarker();
  t.comments = reader.ReadComments();
  return t;
}

void WriteTestBlock(BlockWriter& w, const TestData& t) {
  w.Counted(t.title, 30);
  w.Byte(t.marking);
  w.Counted(t.hasHint ? "Y" : "N", 1);
  if (t.hasHint) WriteHint(w, t.hint);
  for (const auto& q : t.questions) {
    w.Byte(kQuestionMarker);
    w.Byte(static_cast<uint8_t>(q.lines.size()));
    w.Byte(static_cast<uint8_t>(q.choices.size()));
    w.Counted(q.hasHint ? "Y" : "N", 1);
    for (const auto& s : q.lines) w.Counted(s, 70);
    for (const auto& s : q.choices) w.Counted(s, 70);
    if (q.hasHint) WriteHint(w, q.hint);
  }
  // The reader ends the list at the first byte that is not kQuestionMarker, so a value of 0x51
  // here would make it read the comments as another question.
  w.Byte(t.endMarker);
  WriteComments(w, t.comments);
}

QuizData ReadQuizFile(BlockReader& r) {
  r.Signature(kind::Quiz, "quiz file");
  return ReadQuizBlock(r);
}

TestData ReadTestFile(BlockReader& r) {
  r.Signature(kind::Test, "test file");
  return ReadTestBlock(r);
}

Bytes QuizFileBytes(const QuizData& q) {
  BlockWriter w;
  w.Signature(kind::Quiz);
  WriteQuizBlock(w, q);
  return std::move(w.Out());
}

Bytes TestFileBytes(const TestData& t) {
  BlockWriter w;
  w.Signature(kind::Test);
  WriteTestBlock(w, t);
  return std::move(w.Out());
}

}  // namespace quill
