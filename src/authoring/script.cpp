/*
 * Reads a chapter script the way the player does, so that the toolchain agrees with it on what
 * each line means. SplitChapterText makes the lines; ModelScript passes them in order through one
 * ScriptModel, which asks BlockOf and the command table about each line that is not consumed by an
 * earlier command. The argument readers keep the player's results for short or malformed fields
 * instead of reporting errors.
 */
#include "authoring/script.h"

#include <algorithm>

#include "authoring/errors.h"
#include "files/line_codec.h"
#include "files/script_commands.h"
#include "toolkit/cp437.h"
#include "toolkit/text.h"

namespace quill::authoring {

std::vector<std::string> SplitChapterText(const Bytes& data, const std::string& fileName, bool utf8) {
  size_t end = data.size();
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i] == 26) {
      end = i;
      break;
    }
  size_t start = 0;
  // The mark is skipped only in UTF-8 sources; in a code page 437 chapter the same three bytes are
  // text.
  if (utf8 && end >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) start = 3;
  std::vector<std::string> lines;
  std::string cur;
  size_t i = start;
  while (i < end) {
    uint8_t b = data[i];
    if (b == '\r' || b == '\n') {
      lines.push_back(cur);
      cur.clear();
      // CR LF counts as one line end, so "a", CR LF, CR LF, "b" gives three lines with the middle
      // one empty.
      if (b == '\r' && i + 1 < end && data[i + 1] == '\n') ++i;
      ++i;
      continue;
    }
    cur.push_back(static_cast<char>(b));
    ++i;
  }
  if (!cur.empty()) lines.push_back(cur);
  // Converting after the split lets an error name its line. Splitting the raw bytes first is
  // sound, because UTF-8 uses no byte below 128 inside a longer character.
  if (utf8) {
    for (size_t n = 0; n < lines.size(); ++n) {
      auto converted = Utf8ToCp437(lines[n]);
      if (!converted)
        FailAtLine(fileName, n + 1,
                   "not valid UTF-8, or a character that code page 437 does not have");
      lines[n] = *converted;
    }
  }
  return lines;
}

int32_t FieldValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  if (i >= text.size()) return 0;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    // A blank after the digits counts as a wrong character too: "12" gives 12, but "12 " gives 0.
    if (text[i] < '0' || text[i] > '9') return 0;
    v = v * 10 + (text[i] - '0');
    // Testing after each digit keeps the 64-bit sum from overflowing, however long the field is.
    // The test ignores the sign, so -2147483648 gives 0 as well.
    if (v > 0x7FFFFFFF) return 0;
  }
  return static_cast<int32_t>(neg ? -v : v);
}

// Wraps instead of limiting: 300 becomes 44 and -1 becomes 255.
static uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

void ArgText::StripThroughComma() {
  auto c = rest.find(',');
  if (c != std::string::npos) rest.erase(0, c + 1);
}

// A field that ends in a comma is read from its first 20 characters at most. "3,4,x" gives 3 and 4
// and leaves "x". With no comma the first number is 0 and the whole text is the second, so "7"
// gives 0 and 7.
std::pair<uint8_t, uint8_t> ArgText::NumberPair() {
  auto c = rest.find(',');
  std::string first = c == std::string::npos ? std::string() : rest.substr(0, std::min<size_t>(c, 20));
  uint8_t a = LowByte(FieldValue(first));
  StripThroughComma();
  uint8_t b;
  c = rest.find(',');
  if (c != std::string::npos) {
    b = LowByte(FieldValue(rest.substr(0, std::min<size_t>(c, 20))));
    rest.erase(0, c + 1);
  } else {
    b = LowByte(FieldValue(rest));
    rest.clear();
  }
  return {a, b};
}

uint8_t ArgText::Number() {
  auto c = rest.find(',');
  if (c != std::string::npos) {
    uint8_t v = LowByte(FieldValue(rest.substr(0, std::min<size_t>(c, 20))));
    rest.erase(0, c + 1);
    return v;
  }
  uint8_t v = LowByte(FieldValue(rest));
  rest.clear();
  return v;
}

// "#QT,Q,NAME" gives kind Q and the name "NAME". A missing comma leaves the position where it was:
// "#QT,QNAME" gives kind Q with the name "QNAME", and a bare "#QT" gives kind T with the name "T".
std::optional<QuizCommand> ParseQuizCommand(std::string_view line) {
  if (line.size() < 3 || line[0] != '#' || line[1] != 'Q' || line[2] != 'T') return std::nullopt;
  // The family handler takes the sub-letter and removes through the first
  // comma; the quiz handler takes the kind letter and removes through the
  // next comma; what is left is the name.
  size_t pos = 2;
  auto c = line.find(',', pos);
  if (c != std::string_view::npos) pos = c + 1;
  if (pos >= line.size()) return std::nullopt;
  QuizCommand q;
  q.kind = line[pos];
  c = line.find(',', pos);
  if (c != std::string_view::npos) pos = c + 1;
  q.nameStart = pos;
  q.name = std::string(line.substr(pos));
  return q;
}

std::optional<BranchCommand> ParseBranchCommand(std::string_view line) {
  if (line.size() < 3 || line[0] != '#' || line[1] != 'Q' || line[2] != 'M') return std::nullopt;
  ArgText a{std::string(line.substr(2))};
  a.StripThroughComma();
  if (a.rest.empty()) return std::nullopt;
  BranchCommand b;
  b.action = a.rest[0];
  a.StripThroughComma();
  if (b.action == 'A') {
    // The values before they are kept as bytes, for the range checks.
    ArgText raw{a.rest};
    auto c = raw.rest.find(',');
    // This must follow the same comma rules as NumberPair below, so that both describe the same
    // fields. For "#QM,A,300,4" the value is 300 and the byte is 44.
    b.questionValue = c == std::string::npos ? 0 : FieldValue(raw.rest.substr(0, std::min<size_t>(c, 20)));
    raw.StripThroughComma();
    c = raw.rest.find(',');
    b.choicesValue = FieldValue(c == std::string::npos ? raw.rest : raw.rest.substr(0, std::min<size_t>(c, 20)));
    auto [q, n] = a.NumberPair();
    b.question = q;
    b.choices = n;
  } else {
    b.rest = a.rest;
  }
  return b;
}

BlockKind BlockOf(std::string_view line) {
  if (line.size() >= 2 && line[0] == '#' && line[1] == 'M') return BlockKind::Menu;
  if (auto q = ParseQuizCommand(line)) {
    if (q->kind == 'Q') return BlockKind::Quiz;
    if (q->kind == 'T') return BlockKind::Test;
  }
  return BlockKind::None;
}

std::string_view BlockExtension(BlockKind k) {
  switch (k) {
    case BlockKind::Menu: return ".MNU";
    case BlockKind::Quiz: return ".QIZ";
    case BlockKind::Test: return ".TST";
    default: return "";
  }
}

std::string_view BlockSignature(BlockKind k) {
  switch (k) {
    case BlockKind::Menu: return "MNU";
    case BlockKind::Quiz: return "QIZ";
    case BlockKind::Test: return "TST";
    default: return "";
  }
}

// The kind should be the one BlockOf gave for this line. For a menu the line must have at least
// its two command characters, or substr throws.
std::string BlockFileName(std::string_view line, BlockKind k) {
  std::string arg;
  if (k == BlockKind::Menu) arg = std::string(line.substr(2));
  else if (auto q = ParseQuizCommand(line)) arg = q->name;
  return FileBaseName(arg) + std::string(BlockExtension(k));
}

int ConsumedLines(std::string_view line) { return FollowingLines(line); }

bool ConsumedLinesRendered(std::string_view line) {
  const ScriptCommand* c = FindScriptCommand(line);
  return c && c->rendered;
}

bool IsPageMark(std::string_view line) {
  // The cast is needed where char is signed, since byte 136 would otherwise compare as a negative
  // number.
  return !line.empty() && (line[0] == '%' || static_cast<uint8_t>(line[0]) == 136);
}

bool CompiledReaderEnds(std::string_view line) {
  if (line.find(static_cast<char>(HardSpace)) != std::string_view::npos) return false;
  // Only the last "#" counts, wherever it stands. "see #X" ends the chapter here but not for
  // IsEndCommand, and "#X #1" does the opposite.
  auto h = line.rfind('#');
  return h != std::string_view::npos && h + 1 < line.size() && line[h + 1] == 'X';
}

bool IsEndCommand(std::string_view line) { return line.size() >= 2 && line[0] == '#' && line[1] == 'X'; }

std::vector<std::string> HyperwordsOf(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i++];
    if (c == '~') {
      // The character after "~" is skipped, so a bar there opens no hyperword.
      ++i;
    } else if (c == '|') {
      std::string w;
      // The first character is taken even if it is a bar, so "||a|" gives "|a". Without a closing
      // bar the word runs to the end of the line.
      if (i < line.size()) w.push_back(line[i++]);
      while (i < line.size() && line[i] != '|') w.push_back(line[i++]);
      if (i < line.size()) ++i;  // the closing bar
      words.push_back(w.substr(0, 30));
    }
  }
  return words;
}

// Lines must come in script order, with a fresh model for each chapter, because the count of lines
// still to be consumed carries over between calls.
ScriptLine ScriptModel::Next(std::string text) {
  ScriptLine l;
  l.text = std::move(text);
  l.number = ++number_;
  // A consumed line is not examined as a command, so a choice text starting with "#M" gets no
  // block and consumes nothing. If a command takes two lines, the third is examined again.
  if (pending_ > 0) {
    --pending_;
    l.consumed = true;
    l.rendered = pendingRendered_;
  } else {
    l.block = BlockOf(l.text);
    pending_ = ConsumedLines(l.text);
    pendingRendered_ = ConsumedLinesRendered(l.text);
    char c = l.text.empty() ? 0 : l.text[0];
    l.rendered = c != 0 && c != '#' && c != '{' && !IsPageMark(l.text);
  }
  return l;
}

std::vector<ScriptLine> ModelScript(const std::vector<std::string>& lines) {
  std::vector<ScriptLine> out;
  out.reserve(lines.size());
  ScriptModel model;
  for (const auto& line : lines) out.push_back(model.Next(line));
  return out;
}

}  // namespace quill::authoring
