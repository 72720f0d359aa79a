// Quiz and test data: ".QIZ" and ".TST" files, or blocks inside a compiled
// chapter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

constexpr int kQuizMaxPairs = 10;
constexpr int kTestMaxQuestions = 10;
constexpr int kTestMaxLines = 8;
constexpr int kTestMaxChoices = 6;
constexpr int kHintMaxLines = 16;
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

struct TestData {
  std::string title;  // up to 30
  uint8_t marking = 3;
  bool hasHint = false;
  HintBlock hint;
  std::vector<TestQuestion> questions;  // 1..10
  uint8_t endMarker = 0;  // the byte that ends the list of questions (not 0x51)
  GradeCommentTable comments;
};

QuizData ReadQuizBlock(BlockReader& r);
void WriteQuizBlock(BlockWriter& w, const QuizData& q);
TestData ReadTestBlock(BlockReader& r);
void WriteTestBlock(BlockWriter& w, const TestData& t);

QuizData ReadQuizFile(const Bytes& data, const std::string& fileName);
TestData ReadTestFile(const Bytes& data, const std::string& fileName);
Bytes QuizFileBytes(const QuizData& q);
Bytes TestFileBytes(const TestData& t);

}  // namespace quill::authoring
