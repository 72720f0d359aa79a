// The compiler: a text chapter to its compiled form, with the page table,
// the question table and the data blocks of its menu and quiz commands.
// It reads the chapter twice as it streams by, holding no more than a line
// and the lesson's structure (labels, questions, block files): the first
// pass checks every line and works out the header's tables, the second
// writes the header and the body.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "authoring/chapter.h"
#include "authoring/chapter_text.h"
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


// The data blocks of the chapter, each separate file read once.
struct BlockStore {
  std::map<std::pair<int, std::string>, Bytes> byFile;
  std::vector<std::filesystem::path> files;

  const Bytes& Load(const ScriptLine& l, const std::string& fileName, const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> used;
    const std::string name = BlockFileName(l.text, l.block);
    const auto path = name.size() == BlockExtension(l.block).size() ? std::nullopt : FindLessonFile(dir, name);
    if (path) {
      const auto it = byFile.find({static_cast<int>(l.block), path->string()});
      if (it != byFile.end()) return it->second;
    }
    Bytes block = LoadBlock(l, fileName, dir, used);
    files.push_back(used.front());
    return byFile.emplace(std::make_pair(static_cast<int>(l.block), used.front().string()), std::move(block))
        .first->second;
  }
};

}  // namespace

struct ChapterCompiler::State {
  TextSource& source;
  std::string fileName;
  std::filesystem::path dir;
  CompileOptions opt;
  BlockStore blocks;
  bool appendedEnd = false;
  std::vector<size_t> hardSpaceLines;
  Bytes header;  // the 1100 bytes before the body
  bool prepared = false;
  // While the first pass gathers them, every refusal of the chapter; the
  // second pass refuses nothing.
  Refusals* refused = nullptr;

  void Refuse(size_t line, const std::string& message) {
    if (!refused) FailAtLine(fileName, line, message);
    refused->At(line, message);
  }

  // Goes over the chapter's lines as both passes see them: each read,
  // checked and modelled, a blank made a hard space where the compiled
  // reader would end, the end "#X" added where the text needs it; `visit`
  // gets each line with its index, the offset just after its end byte and
  // its data block.
  template <typename Visit>
  void Walk(bool firstPass, Visit&& visit) {
    ChapterLineReader reader(source, fileName, opt.utf8, kMaxLineLength);
    ScriptModel model;
    size_t offset = kChapterBodyOffset;
    size_t index = 0;
    bool anyText = false, endsWithX = false;
    auto handle = [&](std::string text) {
      ScriptLine l = model.Next(std::move(text));
      if (!l.text.empty()) {
        anyText = true;
        endsWithX = !l.consumed && IsEndCommand(l.text);
      }
      const bool textEnds = !l.consumed && IsEndCommand(l.text);
      if (CompiledReaderEnds(l.text) && !textEnds) {
        const auto blank = l.text.find(' ');
        if (blank == std::string::npos) {
          Refuse(l.number,
                 "a compiled chapter would end at this line (\"#X\" with no later \"#\"), and it has no blank "
                 "to turn into a hard space; add a blank or a later \"#\"");
        } else {
          l.text[blank] = static_cast<char>(HardSpace);
          if (firstPass) hardSpaceLines.push_back(l.number);
        }
      }
      offset += l.text.size() + 1;
      const size_t lineEnd = offset;
      const Bytes* block = nullptr;
      if (l.block != BlockKind::None && !l.consumed) {
        if (refused)
          refused->Keep([&] { block = &blocks.Load(l, fileName, dir); });
        else
          block = &blocks.Load(l, fileName, dir);
        if (block) offset += block->size();
      }
      if (offset > 0x7FFFFFFFu) FailInFile(fileName, "the chapter is too large");
      visit(l, index++, lineEnd, block);
    };
    ChapterTextLine line;
    while (reader.Next(line)) {
      if (line.tooLong)
        Refuse(line.number, "the line has " + std::to_string(line.length) + " characters; at most " +
                                std::to_string(kMaxLineLength) + " fit");
      if (line.text.find(static_cast<char>(LineEndByte)) != std::string::npos)
        Refuse(line.number, "the character 234 (\xCE\xA9) cannot be stored: it ends a compiled line");
      if (line.text.find(static_cast<char>(HardSpace)) != std::string::npos)
        Refuse(line.number, "the character 156 (\xC2\xA3) cannot be stored: a compiled chapter reads it as a blank");
      handle(std::move(line.text));
    }
    // The text reader ends a chapter at the end of its file, with one empty
    // line that is still dispatched; the compiled reader would read past the
    // end. So a compiled form whose text does not end with "#X" ends with an
    // empty line and "#X", which behave the same.
    if (!anyText || !endsWithX) {
      appendedEnd = true;
      handle("");
      handle("#X");
    }
  }
};

ChapterCompiler::ChapterCompiler(TextSource& source, std::string fileName, std::filesystem::path dir,
                                 const CompileOptions& opt)
    : s_(std::make_unique<State>(State{source, std::move(fileName), std::move(dir), opt, {}, false, {}, {}, false})) {}

ChapterCompiler::~ChapterCompiler() = default;

bool ChapterCompiler::AppendedEnd() const { return s_->appendedEnd; }
const std::vector<size_t>& ChapterCompiler::HardSpaceLines() const { return s_->hardSpaceLines; }
const std::vector<std::filesystem::path>& ChapterCompiler::BlockFiles() const { return s_->blocks.files; }

void ChapterCompiler::Prepare() {
  State& st = *s_;
  const std::string& fileName = st.fileName;
  // The player takes a file by its first four bytes, whatever its name: one
  // that it does not read as a text chapter cannot be compiled as one.
  if (!st.opt.utf8) {
    st.source.Rewind();
    Bytes first(4);
    size_t got = 0;
    while (got < 4) {
      const size_t n = st.source.Read(first.data() + got, 4 - got);
      if (n == 0) break;
      got += n;
    }
    first.resize(got);
    switch (ChapterFormOf(first)) {
      case ChapterForm::Compiled:
        FailInFile(fileName,
                   "starts with the \"CHP\" signature: the player reads it as a compiled chapter, not as a text chapter");
      case ChapterForm::OtherKind:
        FailInFile(fileName, "starts with the kind signature \"" + SignatureOf(first) +
                                 "\": the player refuses it as a chapter (\"The file is not in the correct format\")");
      case ChapterForm::Text: break;
    }
  }

  // In UTF-8 every line is read as code page 437 before any is checked.
  if (st.opt.utf8) {
    ChapterLineReader reader(st.source, fileName, true, kMaxLineLength);
    ChapterTextLine line;
    while (reader.Next(line)) {
    }
  }
  // The page table: the offset just after each page-mark line the
  // dispatcher counts.
  std::vector<int32_t> pages;
  // The question table, and what the jumps and answers still look for.
  struct Label {
    size_t line = 0;
    int32_t offset = 0;
  };
  struct Question {
    std::optional<size_t> askLine;
    std::optional<Label> qLabel, cLabel;
    std::vector<int32_t> answers;  // 0 until its label is found
  };
  std::map<int, Question> qs;
  int highest = -1;
  // An answer label "@k" searched from the line `from` on, for question q.
  struct PendingAnswer {
    int question, choice;
    size_t from, askLine;
  };
  std::vector<PendingAnswer> pendingAnswers;
  std::set<std::string> seenQLabels;                 // lines that start "@Q"
  std::map<std::string, size_t> pendingL;            // label, the first line that looks for it
  std::map<std::string, std::vector<size_t>> pendingC;  // label, the lines that look for it after them
  std::map<std::pair<int, char>, size_t> governed;   // question and action, the first jump by it
  std::optional<int> governing;
  bool tooManyPages = false;

  Refusals refused(fileName);
  st.refused = &refused;
  st.Walk(true, [&](const ScriptLine& l, size_t index, size_t lineEnd, const Bytes*) {
    const std::string& t = l.text;
    const auto offset = static_cast<int32_t>(lineEnd);
    for (char letter : {'Q', 'C'}) {
      auto n = LabelNumber(t, letter);
      if (!n) continue;
      auto& slot = letter == 'Q' ? qs[*n].qLabel : qs[*n].cLabel;
      if (slot) {
        refused.At(l.number, "label " + t + " is used twice (first at line " + std::to_string(slot->line) + ")");
        continue;
      }
      slot = Label{l.number, offset};
      highest = std::max(highest, *n);
    }
    if (t.size() == 2 && t[0] == '@' && t[1] >= '1' && t[1] <= '9') {
      const int k = t[1] - '0';
      for (const auto& p : pendingAnswers) {
        auto& a = qs[p.question].answers[static_cast<size_t>(p.choice - 1)];
        if (p.choice == k && p.from <= index && a == 0) a = offset;
      }
    }
    if (t.rfind("@Q", 0) == 0) {
      seenQLabels.insert(t);
      pendingL.erase(t);
    }
    if (t.rfind("@C", 0) == 0) pendingC.erase(t);
    if (l.consumed) return;

    if (IsPageMark(t)) {
      if (pages.size() == static_cast<size_t>(kMaxPageEntries)) {
        // Once: every later mark is over the limit too.
        if (!tooManyPages)
          refused.At(l.number, "page mark " + std::to_string(pages.size() + 1) + "; at most " +
                                   std::to_string(kMaxPageEntries) + " pages fit");
        tooManyPages = true;
      } else {
        pages.push_back(offset);
      }
    }
    auto b = ParseBranchCommand(t);
    if (!b) return;
    if (b->action == 'A') {
      if (b->questionValue < 0 || b->questionValue > kMaxQuestion) {
        refused.At(l.number, "question number " + std::to_string(b->questionValue) + "; question numbers are 0 to " +
                                 std::to_string(kMaxQuestion));
        return;
      }
      if (b->choicesValue < 1 || b->choicesValue > kMaxAnswers) {
        refused.At(l.number, std::to_string(b->choicesValue) + " choices; a question has 1 to " +
                                 std::to_string(kMaxAnswers));
        return;
      }
      auto& q = qs[b->question];
      if (q.askLine) {
        refused.At(l.number, "question number " + std::to_string(b->question) + " is used twice (first at line " +
                                 std::to_string(*q.askLine) + ")");
        return;
      }
      q.askLine = l.number;
      highest = std::max<int>(highest, b->question);
      q.answers.assign(b->choices, 0);
      for (int k = 1; k <= b->choices; ++k)
        pendingAnswers.push_back({b->question, k, index + 1 + b->choices, l.number});
      governing = b->question;
      return;
    }
    if (b->action != 'L' && b->action != 'C') return;
    // The text form searches for the label the line names; the compiled
    // form jumps by the question of the last "#QM,A" before it.
    const std::string label = std::string(b->action == 'L' ? "@Q" : "@C") + b->rest;
    if (b->action == 'L') {
      if (!seenQLabels.count(label)) pendingL.emplace(label, l.number);
    } else {
      pendingC[label].push_back(l.number);
    }
    if (governing) governed.emplace(std::make_pair(*governing, b->action), l.number);
  });

  st.refused = nullptr;
  // What was looked for and not found.
  auto note = [&](size_t line, const std::string& message) { refused.At(line, message); };
  std::set<int> reported;
  for (const auto& p : pendingAnswers)
    if (qs[p.question].answers[static_cast<size_t>(p.choice - 1)] == 0 && reported.insert(p.question).second)
      note(p.askLine, "no label @" + std::to_string(p.choice) + " after the choices of question " +
                          std::to_string(p.question));
  for (const auto& [label, line] : pendingL) note(line, "no label " + label + " in the chapter");
  for (const auto& [label, lines] : pendingC)
    if (!lines.empty()) note(lines.front(), "no label " + label + " after this line");
  for (const auto& [key, line] : governed) {
    const auto& q = qs[key.first];
    if (!(key.second == 'L' ? q.qLabel : q.cLabel))
      note(line, std::string("the compiled form jumps to the label ") + (key.second == 'L' ? "@Q" : "@C") +
                     std::to_string(key.first) + " of the last question asked, and there is none");
  }
  refused.ThrowIfAny();

  BlockWriter w;
  w.Signature("CHP");
  w.Byte(static_cast<uint8_t>(pages.size()));
  for (int32_t p : pages) w.Int32(p);
  w.Int16(static_cast<int16_t>(highest));
  auto offsetOf = [&](int q, bool isQ) {
    const auto it = qs.find(q);
    if (it == qs.end()) return int32_t{0};
    const auto& label = isQ ? it->second.qLabel : it->second.cLabel;
    return label ? label->offset : 0;
  };
  for (int q = 0; q <= highest; ++q) w.Int32(offsetOf(q, true));
  for (int q = 0; q <= highest; ++q) w.Int32(offsetOf(q, false));
  for (int q = 0; q <= highest; ++q) {
    const auto it = qs.find(q);
    const auto& answers = it != qs.end() ? it->second.answers : std::vector<int32_t>{};
    w.Byte(static_cast<uint8_t>(answers.size()));
    for (int32_t a : answers) w.Int32(a);
  }
  if (w.Size() > static_cast<size_t>(kChapterBodyOffset))
    FailInFile(fileName, "the header tables take " + std::to_string(w.Size()) + " bytes; at most " +
                             std::to_string(kChapterBodyOffset) + " fit");
  st.header = std::move(w.Out());
  st.header.resize(kChapterBodyOffset, 0);
  st.prepared = true;
}

void ChapterCompiler::Emit(const ByteConsumer& put) {
  if (!s_->prepared) Prepare();
  put(s_->header.data(), s_->header.size());
  Bytes out;
  s_->appendedEnd = false;
  s_->Walk(false, [&](const ScriptLine& l, size_t, size_t, const Bytes* block) {
    out.clear();
    for (char c : l.text) out.push_back(ShiftByte(static_cast<uint8_t>(c)));
    out.push_back(ShiftByte(LineEndByte));
    put(out.data(), out.size());
    if (block) put(block->data(), block->size());
  });
}

CompileResult CompileChapter(const Bytes& source, const std::string& fileName, const std::filesystem::path& dir,
                             const CompileOptions& opt) {
  MemoryTextSource text(source);
  ChapterCompiler compiler(text, fileName, dir, opt);
  compiler.Prepare();
  CompileResult res;
  compiler.Emit([&](const uint8_t* data, size_t size) { res.bytes.insert(res.bytes.end(), data, data + size); });
  res.blockFiles = compiler.BlockFiles();
  res.appendedEnd = compiler.AppendedEnd();
  res.hardSpaceLines = compiler.HardSpaceLines();
  return res;
}

}  // namespace quill::authoring
