// Quiz and test data: ".QIZ" and ".TST" files, or blocks inside a compiled
// chapter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <optional>

#include "files/block.h"

namespace quill {

constexpr int kQuizMaxPairs = 10;
constexpr int kTestMaxQuestions = 10;
constexpr int kTestMaxLines = 8;
constexpr int kTestMaxChoices = 6;
constexpr int kHintMaxLines = 16;
// The widest hint window the screen holds (with its frame and shadow).
constexpr int kHintMaxWidth = 75;
constexpr uint8_t kQuestionMarker = 0x51;

using GradeCommentTable = std::array<std::string, 12>;  // up to 20 characters each

struct QuizData {
  std::string title;  // up to 30
  uint8_t marking = 3;
  uint8_t introColumn = 1;
  std::array<std::string, 3> intro;  // up to 60 each
  uint8_t questionColumn = 1, answerColumn = 40;
  std::vector<std::pair<std::string, std::string>> pairs;  // question, right answer; up to 35 each
  GradeCommentTable comments;
};

struct HintBlock {
  uint8_t width = 0;
  std::vector<std::string> lines;  // up to 16 lines of up to 70
};

struct TestQuestion {
  std::vector<std::string> lines;    // up to 8 of up to 70
  std::vector<std::string> choices;  // 1..6 of up to 70; the first is right
  bool hasHint = false;
  HintBlock hint;
};

// What a test shows before its first question.
struct TestHeader {
  std::string title;  // up to 30
  uint8_t marking = 3;
  bool hasHint = false;
  HintBlock hint;
};

struct TestData : TestHeader {
  std::vector<TestQuestion> questions;  // 1..10
  uint8_t endMarker = 0;  // the byte that ends the list of questions (not 0x51)
  GradeCommentTable comments;
};

// Values out of their ranges are BadBlock; a block that ends early raises
// ReadPastEnd (see BlockReader).

// A quiz block, read whole, comments included.
QuizData ReadQuizBlock(BlockReader& r);
void WriteQuizBlock(BlockWriter& w, const QuizData& q);

// Reads a test block piece by piece, as a test runs: the header, then one
// question at a time until the end marker, then the grade comments. Each
// piece is read only when asked for, so a block cut short after its second
// question gives two questions before the read of the third fails.
class TestReader {
 public:
  explicit TestReader(BlockReader& r) : r_(r) {}
  TestHeader ReadHeader();
  // The next question, or nothing once the marker byte is not a question
  // marker (that byte is then EndMarker()).
  std::optional<TestQuestion> NextQuestion();
  uint8_t EndMarker() const { return endMarker_; }
  // The comments behind the end marker.
  GradeCommentTable ReadComments();

 private:
  BlockReader& r_;
  int asked_ = 0;
  uint8_t endMarker_ = 0;
};

// A whole test block.
TestData ReadTestBlock(BlockReader& r);
void WriteTestBlock(BlockWriter& w, const TestData& t);

// Whole ".QIZ" and ".TST" files: the signature, then the block.
QuizData ReadQuizFile(BlockReader& r);
TestData ReadTestFile(BlockReader& r);
Bytes QuizFileBytes(const QuizData& q);
Bytes TestFileBytes(const TestData& t);

}  // namespace quill
