// Lint of questions: quizzes and tests, branching and typed questions.
#include "authoring/linter.h"

namespace quill::authoring {
namespace lint {

// Blocks are handled first, then "#QQ" and "#QT", and what is left is tried as a branching
// command. The line at `i` must still be in the window, since it is used without a null test.
// `asked` and `governing` are references into the chapter, so what one question sets here is seen
// by the lines after it.
void Linter::QuestionLine(Chapter& c, size_t i) {
  const std::string& file = c.file;
  const bool compiled = c.compiled;
  std::map<int, size_t>& asked = c.asked;
  std::optional<int>& governing = c.governing;
  const Line& l = *c.At(i);
  if (l.block == BlockKind::Quiz || l.block == BlockKind::Test) {
    bool quiz = l.block == BlockKind::Quiz;
    std::string what = quiz ? "quiz" : "test";
    // Declared outside the lambda because the block reader works on the file that `d` owns.
    std::optional<TypedInput> d;
    std::string blockFile = file;
    if (!compiled) {
      d = TypedFile(file, l.number, BlockFileName(l.text, l.block), quiz ? "QIZ" : "TST");
      if (!d) return;
      blockFile = d->name;
    }
    Check(compiled ? file : blockFile, compiled ? l.number : 0, [&] {
      std::optional<BlockReader> inMemory, inFile;
      if (compiled) {
        inMemory.emplace(l.blockBytes, file);
      } else {
        inFile.emplace(*d->file, blockFile);
        // In a typed file the block is read from byte 4 on; in a compiled chapter it is read from
        // the first byte of the block.
        inFile->Seek(4);
      }
      BlockReader& r = compiled ? *inMemory : *inFile;
      if (quiz) {
        auto q = ReadQuizBlock(r);
        if (q.marking < 1 || q.marking > 3)
          Add(blockFile, compiled ? l.number : 0, false, "marking mode " + std::to_string(q.marking) + " is not 1, 2 or 3");
      } else {
        auto t = ReadTestBlock(r);
        if (t.questions.empty())
          Add(blockFile, compiled ? l.number : 0, false, "the test has no questions: it cannot be graded");
        if (t.marking < 1 || t.marking > 3)
          Add(blockFile, compiled ? l.number : 0, false, "marking mode " + std::to_string(t.marking) + " is not 1, 2 or 3");
      }
    });
    return;
  }
  if (StartsWith(l.text, "#QQ")) {
    TypedQuestionLine(c, i);
    return;
  }
  if (StartsWith(l.text, "#QT")) {
    auto q = ParseQuizCommand(l.text);
    if (q && q->kind != 'Q' && q->kind != 'T')
      Add(file, l.number, false, std::string("\"#QT\" kind letter '") + q->kind + "' runs nothing (Q or T)");
    return;
  }
  auto b = ParseBranchCommand(l.text);
  if (!b) return;
  // Compares with the label's last index, which is enough to tell whether one stands at `from` or
  // later.
  auto find = [&](const std::string& label, size_t from) { return c.HasLabel(label, from); };
  if (b->action == 'A') {
    if (b->questionValue < 0 || b->questionValue > kMaxQuestion) {
      Add(file, l.number, true, "question number " + std::to_string(b->questionValue) + " is outside 0 to 9");
      return;
    }
    if (b->choicesValue < 1 || b->choicesValue > kMaxAnswers) {
      Add(file, l.number, true, std::to_string(b->choicesValue) + " choices; a question has 1 to 6");
      return;
    }
    if (asked.count(b->question))
      Add(file, l.number, true, "question number " + std::to_string(b->question) + " is used twice (first at line " +
                                    std::to_string(asked[b->question]) + ")");
    asked[b->question] = l.number;
    // Later "#QM" jumps are judged against this, the question asked last.
    governing = b->question;
    for (int k = 1; k <= b->choices; ++k) {
      // The chapter may end before all the choices are there; At then gives nullptr and the length
      // test is skipped.
      if (const Line* choice = c.At(i + static_cast<size_t>(k)); choice && choice->length > 70)
        Add(file, choice->number, false, "the choice has " + std::to_string(choice->length) +
                                             " characters; the player shows the first 70");
      std::string label = "@" + std::to_string(k);
      if (!find(label, i + 1 + b->choices))
        Add(file, l.number, true, "no label " + label + " after the choices: choice " + std::to_string(k) +
                                      " jumps nowhere");
    }
    const std::string go = "@C" + std::to_string(b->question);
    // Only a warning, because the label matters only if the question is followed by a "#QM,C".
    if (!find(go, i + 1 + b->choices))
      Add(file, l.number, false, "no label " + go + " after the choices: a \"#QM,C\" of this question ends the chapter");
    return;
  }
  if (b->action != 'L' && b->action != 'C') {
    Add(file, l.number, false, std::string("\"#QM\" action '") + b->action + "' does nothing (A, L or C)");
    return;
  }
  // 'L' jumps back to a "@Q" label, looked for in the whole chapter; 'C' jumps on to a "@C" label,
  // which must come after this line.
  bool back = b->action == 'L';
  std::string label = (back ? "@Q" : "@C") + b->rest;
  if (!compiled && !find(label, back ? 0 : i + 1))
    Add(file, l.number, true, "no label " + label + (back ? " in the chapter" : " after this line") +
                                  ": the jump can never find it");
  // With "2" in the line and question 3 asked last, the text form looks for "@Q2" while the
  // compiled form goes to "@Q3".
  if (governing && label != (back ? "@Q" : "@C") + std::to_string(*governing))
    Add(file, l.number, false, "the compiled form jumps to the label of question " + std::to_string(*governing) +
                                   " (the last one asked), not to " + label);
  if (compiled && governing) {
    std::string target = (back ? "@Q" : "@C") + std::to_string(*governing);
    if (!find(target, back ? 0 : i + 1)) Add(file, l.number, true, "no label " + target + ": the jump can never find it");
  }
}

void Linter::TypedQuestionLine(const Chapter& c, size_t i) {
  const std::string& file = c.file;
  const Line& l = *c.At(i);
  // "#QQ,R,3" is cut to ",R,3", then to "R,3", which gives the form letter, and after the second
  // comma to "3", the line count.
  ArgText a{l.text.substr(3)};
  a.StripThroughComma();
  const char form = a.rest.empty() ? '\0' : a.rest[0];
  if (form != 'R' && form != 'B') {
    Add(file, l.number, false, "\"#QQ\" form letter must be R or B: this asks nothing, and the lines after it are "
                               "script lines");
    return;
  }
  a.StripThroughComma();
  // The count is kept to one byte, so 258 would count as 2.
  int n = FieldValue(a.rest) & 0xFF;
  if (n == 0 && !a.rest.empty() && a.rest != "0")
    Add(file, l.number, false, "the line count \"" + T(a.rest) + "\" is not a number: it counts as 0");
  if (form == 'B' && n > 12) {
    Add(file, l.number, false, std::to_string(n) + " question lines; the window shows 12 and reads the 13th as the "
                               "model answer");
    // Form B goes on with 12, so the line taken as the model answer below is the 13th, as the
    // message says. Form R keeps its count.
    n = 12;
  }
  const size_t answer = i + static_cast<size_t>(n) + 1;
  const size_t keywords = answer + 1;
  const Line* answerLine = c.At(answer);
  const Line* list = c.At(keywords);
  // The window has no gaps, so once the keyword line is there the model answer before it is too;
  // `answerLine` needs no test of its own.
  if (!list) {
    Add(file, l.number, true, "the question needs " + std::to_string(n + 2) +
                                  " lines after it (question, model answer, keywords): the chapter ends first");
    return;
  }
  if (answerLine->length > 38)
    Add(file, answerLine->number, false, "the model answer has " + std::to_string(answerLine->length) +
                                             " characters; the player shows the first 38");
  if (list->length == 0) {
    Add(file, list->number, false, "the keyword list is empty: every answer is wrong");
    return;
  }
  // A trailing comma starts no further keyword: "a,b,c" has 2 commas and 3 keywords, "a,b," has 2
  // commas and 2 keywords. Both figures come from the kept part of the line.
  size_t count = list->commas + (list->last == ',' ? 0 : 1);
  if (count > 5)
    Add(file, list->number, false, std::to_string(count) +
                                                 " keywords; the player tests the first 5");
}

}  // namespace lint
}  // namespace quill::authoring
