#include "authoring/chapter.h"

#include <algorithm>

#include "authoring/errors.h"
#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "files/line_codec.h"

namespace quill::authoring {

static std::string AsPlayerLine(std::string s) {
  std::replace(s.begin(), s.end(), static_cast<char>(HardSpace), ' ');
  return s;
}

static CompiledChapterData ReadChapter(const Bytes& data, const std::string& fileName) {
  BlockReader r(data, fileName);
  if (SignatureOf(data) != "CHP") r.Fail(0, "not a compiled chapter (no \"CHP\" signature)");
  r.Seek(4);
  CompiledChapterData c;
  int p = r.Byte("the page-table count");
  if (p > kMaxPageEntries)
    r.Fail(4, std::to_string(p) + " page-table entries; at most " + std::to_string(kMaxPageEntries) + " fit");
  for (int k = 1; k <= p; ++k) c.pages.push_back(r.Int32("page-table entry " + std::to_string(k)));
  size_t qAt = r.Pos();
  c.highestQuestion = r.Int16("the highest question number");
  if (c.highestQuestion > kMaxQuestion)
    r.Fail(qAt, "highest question number " + std::to_string(c.highestQuestion) + "; at most " +
                    std::to_string(kMaxQuestion) + " fit");
  int q = c.highestQuestion < 0 ? -1 : c.highestQuestion;
  c.questions.resize(static_cast<size_t>(q + 1));
  for (int i = 0; i <= q; ++i) c.questions[i].qOffset = r.Int32("the @Q offset of question " + std::to_string(i));
  for (int i = 0; i <= q; ++i) c.questions[i].cOffset = r.Int32("the @C offset of question " + std::to_string(i));
  for (int i = 0; i <= q; ++i) {
    size_t at = r.Pos();
    int k = r.Byte("the answer count of question " + std::to_string(i));
    if (k > kMaxAnswers)
      r.Fail(at, "question " + std::to_string(i) + " has " + std::to_string(k) + " answer offsets; at most " +
                     std::to_string(kMaxAnswers) + " fit");
    for (int j = 1; j <= k; ++j)
      c.questions[i].answers.push_back(
          r.Int32("answer offset " + std::to_string(j) + " of question " + std::to_string(i)));
  }
  c.headerEnd = r.Pos();
  if (c.headerEnd > static_cast<size_t>(kChapterBodyOffset))
    r.Fail(c.headerEnd, "the header runs past offset " + std::to_string(kChapterBodyOffset));
  if (data.size() < static_cast<size_t>(kChapterBodyOffset))
    r.Fail(data.size(), "the file ends before the body (offset " + std::to_string(kChapterBodyOffset) + ")");
  r.Seek(kChapterBodyOffset);

  int pending = 0;
  while (!r.AtEnd()) {
    BodyLine l;
    l.offset = r.Pos();
    for (;;) {
      if (r.AtEnd()) r.Fail(l.offset, "the line starting here has no end byte");
      uint8_t b = UnshiftByte(data[r.Pos()]);
      r.Seek(r.Pos() + 1);
      if (b == LineEndByte) break;
      l.text.push_back(static_cast<char>(b));
    }
    l.end = r.Pos();
    std::string seen = AsPlayerLine(l.text);
    if (pending > 0) {
      --pending;
      l.consumed = true;
    } else {
      pending = ConsumedLines(seen);
      l.block = BlockOf(seen);
      size_t start = r.Pos();
      switch (l.block) {
        case BlockKind::Menu: ReadMenuBlock(r); break;
        case BlockKind::Quiz: ReadQuizBlock(r); break;
        case BlockKind::Test: ReadTestBlock(r); break;
        case BlockKind::None: break;
      }
      l.blockBytes.assign(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(r.Pos()));
    }
    c.lines.push_back(std::move(l));
  }
  return c;
}

CompiledChapterData ReadCompiledChapter(const Bytes& data, const std::string& fileName) {
  return Friendly([&] { return ReadChapter(data, fileName); });
}

}  // namespace quill::authoring
