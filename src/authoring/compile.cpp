// The compiler: a text chapter to its compiled form, with the page table,
// the question table and the data blocks of its menu and quiz commands.
#include <algorithm>
#include <map>
#include <span>
#include <optional>

#include "authoring/chapter.h"
#include "authoring/errors.h"
#include "files/script_language.h"
#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "files/lesson_file.h"
#include "files/line_codec.h"

namespace quill::authoring {

namespace {

// The question number of a label line "@Qq" or "@Cq" (one digit), else none.
std::optional<int> LabelNumber(const std::string& line, char letter) {
  if (line.size() == 3 && line[0] == '@' && line[1] == letter && line[2] >= '0' && line[2] <= '9')
    return line[2] - '0';
  return std::nullopt;
}

// The data block of a menu or quiz command, taken from the separate file
// that the text form opens: the file without its signature, as far as the
// block goes.
Bytes LoadBlock(const ScriptLine& l, const std::string& fileName, const std::filesystem::path& dir,
                std::vector<std::filesystem::path>& used) {
  std::string name = BlockFileName(l.text, l.block);
  if (name.size() == BlockExtension(l.block).size())
    FailAtLine(fileName, l.number, "the command names no file (the text form opens " +
                                       std::string(BlockExtension(l.block)) + " files by name)");
  auto path = FindLessonFile(dir, name);
  if (!path) FailAtLine(fileName, l.number, name + " is missing (looked for in " + DisplayName(dir) + ")");
  used.push_back(*path);
  Bytes data = ReadFileBytes(*path);
  std::string shown = DisplayName(*path);
  BlockReader r(data, shown);
  if (data.size() < 4) FailAtOffset(shown, 0, "too short for a kind signature");
  if (SignatureOf(data) != BlockSignature(l.block))
    FailAtLine(fileName, l.number,
               shown + " is not a " + std::string(BlockSignature(l.block)) + " file (its signature is " +
                   (SignatureOf(data).empty() ? std::string("missing") : "\"" + SignatureOf(data) + "\"") + ")");
  return Friendly([&] {
    r.Seek(4);
    switch (l.block) {
      case BlockKind::Menu: ReadMenuBlock(r); break;
      case BlockKind::Quiz: ReadQuizBlock(r); break;
      case BlockKind::Test: ReadTestBlock(r); break;
      case BlockKind::None: break;
    }
    return Bytes(data.begin() + 4, data.begin() + static_cast<long>(r.Pos()));
  });
}

}  // namespace

CompileResult CompileChapter(const Bytes& source, const std::string& fileName, const std::filesystem::path& dir,
                             const CompileOptions& opt) {
  CompileResult res;
  // The player takes a file by its first four bytes, whatever its name: one
  // that it does not read as a text chapter cannot be compiled as one.
  if (!opt.utf8) {
    switch (ChapterFormOf(std::span(source).first(std::min<size_t>(source.size(), 4)))) {
      case ChapterForm::Compiled:
        FailInFile(fileName,
                   "starts with the \"CHP\" signature: the player reads it as a compiled chapter, not as a text chapter");
      case ChapterForm::OtherKind:
        FailInFile(fileName, "starts with the kind signature \"" + SignatureOf(source) +
                                 "\": the player refuses it as a chapter (\"The file is not in the correct format\")");
      case ChapterForm::Text: break;
    }
  }
  std::vector<std::string> text = SplitChapterText(source, fileName, opt.utf8);
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string& l = text[i];
    if (l.size() > static_cast<size_t>(kMaxLineLength))
      FailAtLine(fileName, i + 1, "the line has " + std::to_string(l.size()) + " characters; at most " +
                                      std::to_string(kMaxLineLength) + " fit");
    for (char c : l) {
      auto b = static_cast<uint8_t>(c);
      if (b == LineEndByte)
        FailAtLine(fileName, i + 1, "the character 234 (\xCE\xA9) cannot be stored: it ends a compiled line");
      if (b == HardSpace)
        FailAtLine(fileName, i + 1,
                   "the character 156 (\xC2\xA3) cannot be stored: a compiled chapter reads it as a blank");
    }
  }
  // The text reader ends a chapter at the end of its file, with one empty
  // line that is still dispatched; the compiled reader would read past the
  // end. So a compiled form whose text does not end with "#X" ends with an
  // empty line and "#X", which behave the same.
  {
    auto model = ModelScript(text);
    size_t last = model.size();
    while (last > 0 && model[last - 1].text.empty()) --last;
    if (last == 0 || model[last - 1].consumed || !IsEndCommand(model[last - 1].text)) {
      text.push_back("");
      text.push_back("#X");
      res.appendedEnd = true;
    }
  }
  std::vector<ScriptLine> lines = ModelScript(text);

  // A line that the compiled reader would take for the end of the chapter
  // but the text form does not end at keeps one blank as a hard space.
  for (auto& l : lines) {
    bool textEnds = !l.consumed && IsEndCommand(l.text);
    if (!CompiledReaderEnds(l.text) || textEnds) continue;
    auto blank = l.text.find(' ');
    if (blank == std::string::npos)
      FailAtLine(fileName, l.number,
                 "a compiled chapter would end at this line (\"#X\" with no later \"#\"), and it has no blank "
                 "to turn into a hard space; add a blank or a later \"#\"");
    l.text[blank] = static_cast<char>(HardSpace);
    res.hardSpaceLines.push_back(l.number);
  }

  // The body, from offset 1100.
  Bytes body;
  std::vector<size_t> lineEnd(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    for (char c : lines[i].text) body.push_back(ShiftByte(static_cast<uint8_t>(c)));
    body.push_back(ShiftByte(LineEndByte));
    lineEnd[i] = kChapterBodyOffset + body.size();
    if (lines[i].block != BlockKind::None && !lines[i].consumed) {
      Bytes block = LoadBlock(lines[i], fileName, dir, res.blockFiles);
      body.insert(body.end(), block.begin(), block.end());
    }
  }
  if (kChapterBodyOffset + body.size() > 0x7FFFFFFFu) FailInFile(fileName, "the chapter is too large");

  // The page table: the offset just after each page-mark line the
  // dispatcher counts.
  std::vector<int32_t> pages;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].consumed || !IsPageMark(lines[i].text)) continue;
    if (pages.size() == static_cast<size_t>(kMaxPageEntries))
      FailAtLine(fileName, lines[i].number, "page mark " + std::to_string(pages.size() + 1) + "; at most " +
                                                std::to_string(kMaxPageEntries) + " pages fit");
    pages.push_back(static_cast<int32_t>(lineEnd[i]));
  }

  // The question table.
  struct Question {
    std::optional<size_t> askLine, qLabel, cLabel;  // indexes into lines
    std::vector<int32_t> answers;
  };
  std::map<int, Question> qs;
  int highest = -1;
  auto lineNo = [&](size_t idx) { return std::to_string(lines[idx].number); };
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& t = lines[i].text;
    for (char letter : {'Q', 'C'}) {
      auto n = LabelNumber(t, letter);
      if (!n) continue;
      auto& slot = letter == 'Q' ? qs[*n].qLabel : qs[*n].cLabel;
      if (slot)
        FailAtLine(fileName, lines[i].number,
                   "label " + t + " is used twice (first at line " + lineNo(*slot) + ")");
      slot = i;
      highest = std::max(highest, *n);
    }
    if (lines[i].consumed) continue;
    auto b = ParseBranchCommand(t);
    if (!b || b->action != 'A') continue;
    if (b->questionValue < 0 || b->questionValue > kMaxQuestion)
      FailAtLine(fileName, lines[i].number, "question number " + std::to_string(b->questionValue) +
                                                "; question numbers are 0 to " + std::to_string(kMaxQuestion));
    if (b->choicesValue < 1 || b->choicesValue > kMaxAnswers)
      FailAtLine(fileName, lines[i].number, std::to_string(b->choicesValue) + " choices; a question has 1 to " +
                                                std::to_string(kMaxAnswers));
    auto& q = qs[b->question];
    if (q.askLine)
      FailAtLine(fileName, lines[i].number, "question number " + std::to_string(b->question) +
                                                " is used twice (first at line " + lineNo(*q.askLine) + ")");
    q.askLine = i;
    highest = std::max<int>(highest, b->question);
    for (int k = 1; k <= b->choices; ++k) {
      std::string label = "@" + std::to_string(k);
      std::optional<size_t> found;
      for (size_t j = i + 1 + b->choices; j < lines.size() && !found; ++j)
        if (lines[j].text == label) found = j;
      if (!found)
        FailAtLine(fileName, lines[i].number, "no label " + label + " after the choices of question " +
                                                  std::to_string(b->question));
      q.answers.push_back(static_cast<int32_t>(lineEnd[*found]));
    }
  }
  // The jumps: the text form searches for the label the line names; the
  // compiled form uses the question of the last "#QM,A" before it.
  std::optional<int> governing;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].consumed) continue;
    auto b = ParseBranchCommand(lines[i].text);
    if (!b) continue;
    if (b->action == 'A') {
      governing = b->question;
      continue;
    }
    if (b->action != 'L' && b->action != 'C') continue;
    std::string label = std::string(b->action == 'L' ? "@Q" : "@C") + b->rest;
    bool found = false;
    for (size_t j = b->action == 'L' ? 0 : i + 1; j < lines.size() && !found; ++j) found = lines[j].text == label;
    if (!found)
      FailAtLine(fileName, lines[i].number,
                 "no label " + label + (b->action == 'L' ? " in the chapter" : " after this line"));
    if (governing) {
      auto& q = qs[*governing];
      if (!(b->action == 'L' ? q.qLabel : q.cLabel))
        FailAtLine(fileName, lines[i].number,
                   std::string("the compiled form jumps to the label ") + (b->action == 'L' ? "@Q" : "@C") +
                       std::to_string(*governing) + " of the last question asked, and there is none");
    }
  }

  BlockWriter w;
  w.Signature("CHP");
  w.Byte(static_cast<uint8_t>(pages.size()));
  for (int32_t p : pages) w.Int32(p);
  w.Int16(static_cast<int16_t>(highest));
  auto offsetAfter = [&](const std::optional<size_t>& idx) {
    return idx ? static_cast<int32_t>(lineEnd[*idx]) : 0;
  };
  for (int q = 0; q <= highest; ++q) w.Int32(offsetAfter(qs.count(q) ? qs[q].qLabel : std::nullopt));
  for (int q = 0; q <= highest; ++q) w.Int32(offsetAfter(qs.count(q) ? qs[q].cLabel : std::nullopt));
  for (int q = 0; q <= highest; ++q) {
    const auto& answers = qs.count(q) ? qs[q].answers : std::vector<int32_t>{};
    w.Byte(static_cast<uint8_t>(answers.size()));
    for (int32_t a : answers) w.Int32(a);
  }
  if (w.Size() > static_cast<size_t>(kChapterBodyOffset))
    FailInFile(fileName, "the header tables take " + std::to_string(w.Size()) + " bytes; at most " +
                             std::to_string(kChapterBodyOffset) + " fit");
  res.bytes = std::move(w.Out());
  res.bytes.resize(kChapterBodyOffset, 0);
  res.bytes.insert(res.bytes.end(), body.begin(), body.end());
  return res;
}

}  // namespace quill::authoring
