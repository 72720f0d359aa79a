/*
 * Builds chapter files in memory and puts them on disk for tests. CompileForTest wraps plain lines
 * as items for CompileItemsForTest, which walks them once, growing the body and noting offsets,
 * then hands a filled RawHeader to BuildCompiled to serialise. Tests can also call BuildCompiled
 * directly with a header of their own. TempLesson is separate: it owns a folder that such bytes
 * can be written to and read from.
 */
#include "support/chapter_writer.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "files/line_codec.h"

namespace quill::test {

namespace {

void PutByte(std::string& out, int v) { out.push_back(static_cast<char>(static_cast<uint8_t>(v))); }

// Low byte first. The unsigned copy makes the shift well defined for negatives, so -1 is written
// as FF FF.
void PutInt16(std::string& out, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  PutByte(out, u & 0xFF);
  PutByte(out, u >> 8);
}

// Low byte first, like PutInt16: 300 becomes 2C 01 00 00.
void PutInt32(std::string& out, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) PutByte(out, static_cast<int>((u >> (8 * i)) & 0xFF));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string EncodeLine(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 1);
  for (char c : line) PutByte(out, ShiftByte(static_cast<uint8_t>(c)));
  PutByte(out, ShiftByte(LineEndByte));
  return out;
}

std::string CompileForTest(const std::vector<std::string>& lines) {
  std::vector<ChapterItem> items(lines.begin(), lines.end());
  return CompileItemsForTest(items);
}

std::string CompileItemsForTest(const std::vector<ChapterItem>& items) {
  std::string body;
  std::vector<int32_t> pages;
  struct Question {
    bool used = false;
    int32_t q = 0, c = 0;
    int answerCount = 0;
    int32_t answers[kMaxAnswers + 1] = {};
  } questions[kMaxQuestion + 1];
  int highest = -1;
  int current = -1;

  for (const ChapterItem& item : items) {
    if (const auto* raw = std::get_if<RawBytes>(&item)) {
      // Raw bytes go in unshifted and skip the label checks, but they lengthen the body and so
      // move every later offset.
      body += raw->bytes;
      continue;
    }
    const std::string& line = std::get<std::string>(item);
    body += EncodeLine(line);
    // Taken after the append, so it points past the end byte. A first line "@Q1" encodes to 4
    // bytes and gives kChapterBodyOffset + 4.
    auto behind = static_cast<int32_t>(kChapterBodyOffset + body.size());
    if (!line.empty() && (line[0] == '%' || static_cast<uint8_t>(line[0]) == 136)) {
      // Marks beyond the limit get no entry, though their lines stay in the body.
      if (pages.size() < static_cast<size_t>(kMaxPageEntries)) pages.push_back(behind);
    }
    if (line.size() == 3 && line[0] == '@' && (line[1] == 'Q' || line[1] == 'C') && IsDigit(line[2])) {
      int q = line[2] - '0';
      questions[q].used = true;
      (line[1] == 'Q' ? questions[q].q : questions[q].c) = behind;
      // "@C" leaves the current question alone, so answers after it still go to the last "@Q". A
      // repeated label overwrites the earlier offset.
      if (line[1] == 'Q') current = q;
      if (q > highest) highest = q;
    } else if (line.size() == 2 && line[0] == '@' && line[1] >= '1' && line[1] <= '6' && current >= 0) {
      int k = line[1] - '0';
      questions[current].answers[k] = behind;
      // The count is the highest answer number, not the number of labels: "@1" and "@3" alone give
      // 3, with offset 0 for answer 2.
      if (k > questions[current].answerCount) questions[current].answerCount = k;
    }
  }

  RawHeader h;
  h.pageCount = static_cast<uint8_t>(pages.size());
  h.pages = pages;
  h.q = static_cast<int16_t>(highest);
  // Unlabelled numbers below the highest still get entries, because position is the question
  // number. With "@Q2" alone, questions 0 and 1 have zero offsets and no answers. With no labels
  // the loop doesn't run and h.q stays -1.
  for (int q = 0; q <= highest; ++q) {
    h.qOffsets.push_back(questions[q].q);
    h.cOffsets.push_back(questions[q].c);
    RawAnswerList a;
    a.count = static_cast<uint8_t>(questions[q].answerCount);
    for (int k = 1; k <= questions[q].answerCount; ++k) a.offsets.push_back(questions[q].answers[k]);
    h.answers.push_back(a);
  }
  return BuildCompiled(h, body);
}

// Writes the fields in file order without comparing counts to vector sizes. With pad off, the
// result ends after the last answer list and the body is left out.
std::string BuildCompiled(const RawHeader& h, const std::string& body) {
  std::string out = h.signature;
  PutByte(out, h.pageCount);
  for (int32_t v : h.pages) PutInt32(out, v);
  PutInt16(out, h.q);
  for (int32_t v : h.qOffsets) PutInt32(out, v);
  for (int32_t v : h.cOffsets) PutInt32(out, v);
  for (const RawAnswerList& a : h.answers) {
    PutByte(out, a.count);
    for (int32_t v : a.offsets) PutInt32(out, v);
  }
  if (h.pad) {
    // Without this check the resize below would cut off the end of a longer header. A header of
    // exactly the offset's length is accepted.
    if (out.size() > static_cast<size_t>(kChapterBodyOffset)) {
      throw std::logic_error("BuildCompiled: header longer than the body offset");
    }
    out.resize(kChapterBodyOffset, '\0');
    out += body;
  }
  return out;
}

TempLesson::TempLesson() {
  // mkdtemp replaces the six X's in place, so the template must be a writable string and must end
  // with them.
  std::string tmpl = (std::filesystem::temp_directory_path() / "quill-lesson-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("TempLesson: mkdtemp failed");
  dir_ = tmpl;
}

TempLesson::~TempLesson() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::filesystem::path TempLesson::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path p = dir_ / name;
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open ends up here too, since writing to a failed stream does nothing and leaves it
  // failed.
  if (!f) throw std::runtime_error("TempLesson: cannot write " + p.string());
  return p;
}

std::string TempLesson::Read(const std::string& name) const {
  std::ifstream f(dir_ / name, std::ios::binary);
  if (!f) throw std::runtime_error("TempLesson: cannot read " + name);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace quill::test
