/*
 * Parses a compiled chapter front to back: the header's tables go into the result, then the body
 * is handed on one line at a time, each with the end of any data block behind it. The three public
 * functions share the same two walkers and differ in whether they stop after the header, collect
 * the lines or pass them to the caller's visitor. All of them advance one BlockReader, whose
 * position decides where the next field, line or block begins.
 */
#include "authoring/chapter.h"

#include <algorithm>

#include "authoring/errors.h"
#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "files/line_codec.h"

namespace quill::authoring {

// Gives the form in which commands are recognised; the line handed to the visitor keeps its hard
// spaces.
static std::string AsPlayerLine(std::string s) {
  std::replace(s.begin(), s.end(), static_cast<char>(HardSpace), ' ');
  return s;
}

// The header into c.
static void WalkHeader(BlockReader& r, CompiledChapterData& c) {
  r.Seek(0);
  std::string sig;
  // A file under four bytes leaves the signature empty, so it gets the same refusal as a wrong
  // one.
  if (r.Size() >= 4) {
    Bytes b = r.Raw(4, "the kind signature");
    sig = SignatureOf(b);
  }
  if (sig != "CHP") r.Fail(0, "not a compiled chapter (no \"CHP\" signature)");
  int p = r.Byte("the page-table count");
  if (p > kMaxPageEntries)
    r.Fail(4, std::to_string(p) + " page-table entries; at most " + std::to_string(kMaxPageEntries) + " fit");
  for (int k = 1; k <= p; ++k) c.pages.push_back(r.Int32("page-table entry " + std::to_string(k)));
  size_t qAt = static_cast<size_t>(r.Pos());
  c.highestQuestion = r.Int16("the highest question number");
  if (c.highestQuestion > kMaxQuestion)
    r.Fail(qAt, "highest question number " + std::to_string(c.highestQuestion) + "; at most " +
                    std::to_string(kMaxQuestion) + " fit");
  // A negative number means no questions: q becomes -1, the table gets size 0 and the loops below
  // are skipped. A highest number of 2 gives three entries, with all @Q offsets stored before all
  // @C offsets.
  int q = c.highestQuestion < 0 ? -1 : c.highestQuestion;
  c.questions.resize(static_cast<size_t>(q + 1));
  for (int i = 0; i <= q; ++i) c.questions[i].qOffset = r.Int32("the @Q offset of question " + std::to_string(i));
  for (int i = 0; i <= q; ++i) c.questions[i].cOffset = r.Int32("the @C offset of question " + std::to_string(i));
  for (int i = 0; i <= q; ++i) {
    int64_t at = r.Pos();
    int k = r.Byte("the answer count of question " + std::to_string(i));
    if (k > kMaxAnswers)
      r.Fail(at, "question " + std::to_string(i) + " has " + std::to_string(k) + " answer offsets; at most " +
                     std::to_string(kMaxAnswers) + " fit");
    for (int j = 1; j <= k; ++j)
      c.questions[i].answers.push_back(
          r.Int32("answer offset " + std::to_string(j) + " of question " + std::to_string(i)));
  }
  c.headerEnd = static_cast<size_t>(r.Pos());
  if (c.headerEnd > static_cast<size_t>(kChapterBodyOffset))
    r.Fail(c.headerEnd, "the header runs past offset " + std::to_string(kChapterBodyOffset));
  if (r.Size() < kChapterBodyOffset)
    r.Fail(r.Size(), "the file ends before the body (offset " + std::to_string(kChapterBodyOffset) + ")");
}

// The header into c, then the body line by line.
static void WalkChapter(BlockReader& r, CompiledChapterData& c, size_t keep, const CompiledLineVisitor& onLine) {
  WalkHeader(r, c);
  r.Seek(kChapterBodyOffset);

  // Lines still owed to an earlier command. If a command takes two, the next two are marked
  // consumed and not examined for commands or blocks; the third is.
  int pending = 0;
  BodyLine l;
  while (!r.AtEnd()) {
    l.text.clear();
    l.consumed = false;
    l.block = BlockKind::None;
    l.offset = static_cast<size_t>(r.Pos());
    if (!r.ReadThrough(ShiftByte(LineEndByte), l.text, keep))
      r.Fail(l.offset, "the line starting here has no end byte");
    for (char& ch : l.text) ch = static_cast<char>(UnshiftByte(static_cast<uint8_t>(ch)));
    l.end = static_cast<size_t>(r.Pos());
    std::string seen = AsPlayerLine(l.text);
    if (pending > 0) {
      --pending;
      l.consumed = true;
    } else {
      pending = ConsumedLines(seen);
      l.block = BlockOf(seen);
      // These reads serve to move the reader past the block, so its position afterwards is the
      // block's end.
      switch (l.block) {
        case BlockKind::Menu: ReadMenuBlock(r); break;
        case BlockKind::Quiz: ReadQuizBlock(r); break;
        case BlockKind::Test: ReadTestBlock(r); break;
        case BlockKind::None: break;
      }
    }
    // A visitor that moves the reader must put it back, since the next line is read from there.
    onLine(l, static_cast<size_t>(r.Pos()));
  }
}

CompiledChapterData ReadCompiledChapter(const Bytes& data, const std::string& fileName) {
  return Friendly([&] {
    BlockReader r(data, fileName);
    CompiledChapterData c;
    WalkChapter(r, c, static_cast<size_t>(-1), [&](BodyLine& l, size_t blockEnd) {
      l.blockBytes.assign(data.begin() + static_cast<long>(l.end), data.begin() + static_cast<long>(blockEnd));
      c.lines.push_back(std::move(l));
      l = BodyLine{};
    });
    return c;
  });
}

CompiledChapterData ReadCompiledChapterHeader(BlockReader& r) {
  return Friendly([&] {
    CompiledChapterData c;
    WalkHeader(r, c);
    return c;
  });
}

// Lines reach only the visitor; the returned data holds the header's tables and no lines.
CompiledChapterData WalkCompiledChapter(BlockReader& r, size_t keep, const CompiledLineVisitor& onLine) {
  return Friendly([&] {
    CompiledChapterData c;
    WalkChapter(r, c, keep, onLine);
    return c;
  });
}

}  // namespace quill::authoring
