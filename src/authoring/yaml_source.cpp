/*
 * Converts between YAML sources and the bytes of typed lesson files, in both directions.
 * BuildFromYaml loads a source, picks the parser for its `kind` and passes the resulting structure
 * to the byte writer of that format; the parsers check fields through Source, so that refusals
 * carry a line. UnpackToYaml goes the other way: UnpackFrom reads a file into the same structure,
 * emits it as YAML, and accepts the text only if building it gives that structure's bytes again. A
 * field added to an emitter therefore has to be added to its parser, including the set of allowed
 * keys.
 */
#include "authoring/yaml_source.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <optional>
#include <set>

#include "authoring/errors.h"
#include "authoring/screen_text.h"
#include "authoring/snapshots.h"
#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "files/screen_library.h"
#include "files/topic_file.h"
#include "toolkit/cp437.h"

namespace quill::authoring {

namespace {

// Code page 437 to UTF-8 and back. The byte 0 has no glyph of its own, so
// it travels as U+0000 (an escape in a quoted YAML string).
std::string ToUtf8(const std::string& s) {
  // The text is converted in the pieces between zero bytes: "A", zero, "B" is two conversions with
  // a zero put back between them. When the last byte is zero, `start` equals the size and the last
  // piece is empty.
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t z = s.find('\0', start);
    out += Cp437ToUtf8(std::string_view(s).substr(start, z == std::string::npos ? std::string::npos : z - start));
    if (z == std::string::npos) break;
    out.push_back('\0');
    start = z + 1;
  }
  return out;
}

std::optional<std::string> ToCp437(const std::string& s) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t z = s.find('\0', start);
    auto part = Utf8ToCp437(std::string_view(s).substr(start, z == std::string::npos ? std::string::npos : z - start));
    // One piece that cannot be converted spoils the whole text. The zero bytes themselves are
    // never handed to Utf8ToCp437.
    if (!part) return std::nullopt;
    out += *part;
    if (z == std::string::npos) break;
    out.push_back('\0');
    start = z + 1;
  }
  return out;
}

// Reading a source: every refusal names the source line.
class Source {
 public:
  explicit Source(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void Fail(const YAML::Node& n, const std::string& msg) const {
    FailAtLine(file_, static_cast<size_t>(n.Mark().line + 1), msg);
  }

  YAML::Node Need(const YAML::Node& map, const std::string& key) const {
    // The lookup goes through a const node, so an absent key gives an undefined node and is not
    // added to the map. A key with nothing after it is defined, as null: it gets past this test
    // and is left to the type checks that follow.
    YAML::Node n = map[key];
    if (!n) Fail(map, "missing field `" + key + "`");
    return n;
  }

  std::string Text(const YAML::Node& n, const std::string& what, size_t max) const {
    if (!n.IsScalar()) Fail(n, what + ": expected a text");
    // The length is measured after conversion, in stored bytes: an é counts as one, although it
    // takes two bytes in the source. A `max` of npos lifts the limit.
    auto s = ToCp437(n.Scalar());
    if (!s) Fail(n, what + ": a character that code page 437 does not have");
    if (s->size() > max)
      Fail(n, what + ": " + std::to_string(s->size()) + " characters; at most " + std::to_string(max) + " fit");
    return *s;
  }

  // `dflt` decides whether the field may be missing: when the argument is left out, a missing
  // field reads as an empty text, while std::nullopt makes the field required.
  std::string TextField(const YAML::Node& map, const std::string& key, size_t max,
                        std::optional<std::string> dflt = std::string()) const {
    YAML::Node n = map[key];
    if (!n) {
      if (dflt) return *dflt;
      Fail(map, "missing field `" + key + "`");
    }
    return Text(n, "`" + key + "`", max);
  }

  long Number(const YAML::Node& n, const std::string& what, long lo, long hi) const {
    if (!n.IsScalar()) Fail(n, what + ": expected a number");
    long v;
    try {
      size_t used = 0;
      // stol stops at the first character it cannot use, so `used` tells a whole number from a
      // mere start of one: "12x" uses 2 of 3 characters and "0x1E" 1 of 4, and both are refused.
      // The throw joins these with what stol itself throws when there are no digits or the value
      // overflows, so one message serves them all.
      v = std::stol(n.Scalar(), &used, 10);
      if (used != n.Scalar().size()) throw std::invalid_argument("");
    } catch (const std::exception&) {
      Fail(n, what + ": \"" + n.Scalar() + "\" is not a whole number");
    }
    if (v < lo || v > hi)
      Fail(n, what + ": " + std::to_string(v) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
  }

  // `lo` and `hi` have to stay within 0 to 255, or the cast would drop bits. `dflt` is returned
  // without a range check.
  uint8_t Byte(const YAML::Node& map, const std::string& key, std::optional<uint8_t> dflt = std::nullopt,
               long lo = 0, long hi = 255) const {
    YAML::Node n = map[key];
    if (!n) {
      if (dflt) return *dflt;
      Fail(map, "missing field `" + key + "`");
    }
    return static_cast<uint8_t>(Number(n, "`" + key + "`", lo, hi));
  }

  // A false `required` counts only when `lo` is 0; the caller then gets an empty list and can loop
  // over it as usual.
  YAML::Node List(const YAML::Node& map, const std::string& key, size_t lo, size_t hi, bool required = true) const {
    YAML::Node n = map[key];
    if (!n) {
      if (!required && lo == 0) return YAML::Node(YAML::NodeType::Sequence);
      Fail(map, "missing field `" + key + "`");
    }
    if (!n.IsSequence()) Fail(n, "`" + key + "`: expected a list");
    if (n.size() < lo || n.size() > hi)
      Fail(n, "`" + key + "`: " + std::to_string(n.size()) + " entries; it takes " + std::to_string(lo) + " to " +
                  std::to_string(hi));
    return n;
  }

  // The parsers call this before they read a mapping, so that a misspelt optional field is refused
  // and does not quietly take its default. A new field has to be added to the set they pass.
  void OnlyKeys(const YAML::Node& map, std::set<std::string> keys) const {
    if (!map.IsMap()) Fail(map, "expected a mapping");
    for (auto it = map.begin(); it != map.end(); ++it) {
      std::string k = it->first.Scalar();
      if (!keys.count(k)) Fail(it->first, "unknown field `" + k + "`");
    }
  }

  const std::string& File() const { return file_; }

 private:
  std::string file_;
};

// The quotes keep texts such as "12" or "yes" from reading as anything but text, and allow a zero
// byte to be written as an escape.
void EmitText(YAML::Emitter& e, const std::string& cp437) { e << YAML::DoubleQuoted << ToUtf8(cp437); }

void EmitTextList(YAML::Emitter& e, const std::vector<std::string>& lines) {
  e << YAML::BeginSeq;
  for (const auto& l : lines) EmitText(e, l);
  e << YAML::EndSeq;
}

template <size_t N>
void EmitTextList(YAML::Emitter& e, const std::array<std::string, N>& lines) {
  EmitTextList(e, std::vector<std::string>(lines.begin(), lines.end()));
}

// --- menu ---------------------------------------------------------------

void EmitMenu(YAML::Emitter& e, const MenuData& m) {
  e << YAML::Key << "kind" << YAML::Value << "menu";
  e << YAML::Key << "title" << YAML::Value;
  EmitText(e, m.title);
  e << YAML::Key << "headings" << YAML::Value;
  // Both headings are written even when empty. ParseMenu takes none, one or two, and leaves those
  // not given at their default.
  EmitTextList(e, std::vector<std::string>{m.heading1, m.heading2});
  e << YAML::Key << "colours" << YAML::Value << YAML::BeginMap;
  // The int casts matter: the emitter would write a uint8_t as a character, not as a number. Flow
  // holds for the next list only and gives `[15, 4]` on one line.
  e << YAML::Key << "title" << YAML::Value << YAML::Flow << YAML::BeginSeq << int(m.titleFg) << int(m.titleBg)
    << YAML::EndSeq;
  e << YAML::Key << "page" << YAML::Value << int(m.pageBg);
  e << YAML::Key << "highlight" << YAML::Value << YAML::Flow << YAML::BeginSeq << int(m.highlightFg)
    << int(m.highlightBg) << YAML::EndSeq;
  e << YAML::Key << "item" << YAML::Value << int(m.itemFg);
  e << YAML::Key << "box" << YAML::Value << int(m.boxBg);
  e << YAML::Key << "frame" << YAML::Value << int(m.frameFg);
  e << YAML::EndMap;
  e << YAML::Key << "frame_style" << YAML::Value << int(m.frameStyle);
  e << YAML::Key << "items" << YAML::Value << YAML::BeginSeq;
  for (const auto& it : m.items) {
    e << YAML::BeginMap << YAML::Key << "caption" << YAML::Value;
    EmitText(e, it.caption);
    e << YAML::Key << "chapter" << YAML::Value;
    EmitText(e, it.chapter);
    e << YAML::EndMap;
  }
  e << YAML::EndSeq;
}

// Each half may be any byte value, not only one of the sixteen colours 0 to 15.
std::pair<uint8_t, uint8_t> ColourPairOf(const Source& s, const YAML::Node& map, const std::string& key) {
  YAML::Node n = s.Need(map, key);
  if (!n.IsSequence() || n.size() != 2) s.Fail(n, "`" + key + "`: expected [foreground, background]");
  return {static_cast<uint8_t>(s.Number(n[0], "`" + key + "` foreground", 0, 255)),
          static_cast<uint8_t>(s.Number(n[1], "`" + key + "` background", 0, 255))};
}

MenuData ParseMenu(const Source& s, const YAML::Node& doc) {
  s.OnlyKeys(doc, {"kind", "title", "headings", "colours", "frame_style", "items"});
  MenuData m;
  m.title = s.TextField(doc, "title", 40);
  YAML::Node h = s.List(doc, "headings", 0, 2, false);
  if (h.size() > 0) m.heading1 = s.Text(h[0], "heading 1", 40);
  if (h.size() > 1) m.heading2 = s.Text(h[1], "heading 2", 40);
  YAML::Node c = s.Need(doc, "colours");
  s.OnlyKeys(c, {"title", "page", "highlight", "item", "box", "frame"});
  std::tie(m.titleFg, m.titleBg) = ColourPairOf(s, c, "title");
  m.pageBg = s.Byte(c, "page");
  std::tie(m.highlightFg, m.highlightBg) = ColourPairOf(s, c, "highlight");
  m.itemFg = s.Byte(c, "item");
  m.boxBg = s.Byte(c, "box");
  m.frameFg = s.Byte(c, "frame");
  m.frameStyle = s.Byte(doc, "frame_style", std::nullopt, 0, 9);
  YAML::Node items = s.List(doc, "items", 0, kMenuMaxChapters);
  for (const auto& it : items) {
    s.OnlyKeys(it, {"caption", "chapter"});
    // std::nullopt makes both fields required, whereas the menu's title may be left out and is
    // then empty.
    m.items.push_back({s.TextField(it, "caption", 30, std::nullopt), s.TextField(it, "chapter", 12, std::nullopt)});
  }
  return m;
}

// --- quiz and test ---------------------------------------------------------

void EmitComments(YAML::Emitter& e, const GradeCommentTable& c) {
  e << YAML::Key << "comments" << YAML::Value;
  EmitTextList(e, c);
}

GradeCommentTable ParseComments(const Source& s, const YAML::Node& doc) {
  GradeCommentTable c;
  // Exactly twelve, so the loop can index the list without asking its size.
  YAML::Node n = s.List(doc, "comments", 12, 12);
  for (size_t i = 0; i < 12; ++i) c[i] = s.Text(n[i], "comment " + std::to_string(i + 1), 20);
  return c;
}

// `lo` and `hi` bound the number of lines, `width` the characters in each. Messages count the
// lines from 1, as in "`intro` 2".
std::vector<std::string> ParseLines(const Source& s, const YAML::Node& map, const std::string& key, size_t lo,
                                    size_t hi, size_t width, bool required = true) {
  std::vector<std::string> out;
  YAML::Node n = s.List(map, key, lo, hi, required);
  for (size_t i = 0; i < n.size(); ++i) out.push_back(s.Text(n[i], "`" + key + "` " + std::to_string(i + 1), width));
  return out;
}

void EmitQuiz(YAML::Emitter& e, const QuizData& q) {
  e << YAML::Key << "kind" << YAML::Value << "quiz";
  e << YAML::Key << "title" << YAML::Value;
  EmitText(e, q.title);
  e << YAML::Key << "marking" << YAML::Value << int(q.marking);
  e << YAML::Key << "intro_column" << YAML::Value << int(q.introColumn);
  e << YAML::Key << "intro" << YAML::Value;
  EmitTextList(e, q.intro);
  e << YAML::Key << "question_column" << YAML::Value << int(q.questionColumn);
  e << YAML::Key << "answer_column" << YAML::Value << int(q.answerColumn);
  e << YAML::Key << "pairs" << YAML::Value << YAML::BeginSeq;
  for (const auto& p : q.pairs) {
    e << YAML::BeginMap << YAML::Key << "question" << YAML::Value;
    EmitText(e, p.first);
    e << YAML::Key << "answer" << YAML::Value;
    EmitText(e, p.second);
    e << YAML::EndMap;
  }
  e << YAML::EndSeq;
  EmitComments(e, q.comments);
}

QuizData ParseQuiz(const Source& s, const YAML::Node& doc) {
  s.OnlyKeys(doc, {"kind", "title", "marking", "intro_column", "intro", "question_column", "answer_column", "pairs",
                   "comments"});
  QuizData q;
  q.title = s.TextField(doc, "title", 30);
  q.marking = s.Byte(doc, "marking", std::nullopt, 1, 3);
  q.introColumn = s.Byte(doc, "intro_column", 1);
  auto intro = ParseLines(s, doc, "intro", 0, 3, 60, false);
  // The lines given go into places q.intro already has, and the others keep their default. The
  // limit of 3 in the call above is what bounds this index.
  for (size_t i = 0; i < intro.size(); ++i) q.intro[i] = intro[i];
  q.questionColumn = s.Byte(doc, "question_column");
  q.answerColumn = s.Byte(doc, "answer_column");
  YAML::Node pairs = s.List(doc, "pairs", 1, kQuizMaxPairs);
  for (const auto& p : pairs) {
    s.OnlyKeys(p, {"question", "answer"});
    q.pairs.emplace_back(s.TextField(p, "question", 35, std::nullopt), s.TextField(p, "answer", 35, std::nullopt));
  }
  q.comments = ParseComments(s, doc);
  return q;
}

void EmitHint(YAML::Emitter& e, const HintBlock& h) {
  e << YAML::Key << "hint" << YAML::Value << YAML::BeginMap;
  e << YAML::Key << "width" << YAML::Value << int(h.width);
  e << YAML::Key << "lines" << YAML::Value;
  EmitTextList(e, h.lines);
  e << YAML::EndMap;
}

HintBlock ParseHint(const Source& s, const YAML::Node& n) {
  s.OnlyKeys(n, {"width", "lines"});
  HintBlock h;
  h.width = s.Byte(n, "width");
  if (h.width > kHintMaxWidth)
    s.Fail(n["width"], "a hint is at most " + std::to_string(kHintMaxWidth) + " columns wide, not " +
                           std::to_string(h.width));
  h.lines = ParseLines(s, n, "lines", 0, kHintMaxLines, 70);
  return h;
}

void EmitTest(YAML::Emitter& e, const TestData& t) {
  e << YAML::Key << "kind" << YAML::Value << "test";
  e << YAML::Key << "title" << YAML::Value;
  EmitText(e, t.title);
  e << YAML::Key << "marking" << YAML::Value << int(t.marking);
  // The flag decides, not the content: a hint of width 0 without lines is still written, and is
  // read back as a hint.
  if (t.hasHint) EmitHint(e, t.hint);
  e << YAML::Key << "questions" << YAML::Value << YAML::BeginSeq;
  for (const auto& q : t.questions) {
    e << YAML::BeginMap;
    e << YAML::Key << "lines" << YAML::Value;
    EmitTextList(e, q.lines);
    e << YAML::Key << "choices" << YAML::Value;
    EmitTextList(e, q.choices);
    if (q.hasHint) EmitHint(e, q.hint);
    e << YAML::EndMap;
  }
  e << YAML::EndSeq;
  // Left out when 0. The round trip then relies on a new TestData starting with an endMarker of 0,
  // since ParseTest sets it only when the field is there.
  if (t.endMarker != 0) e << YAML::Key << "end_marker" << YAML::Value << int(t.endMarker);
  EmitComments(e, t.comments);
}

TestData ParseTest(const Source& s, const YAML::Node& doc) {
  s.OnlyKeys(doc, {"kind", "title", "marking", "hint", "questions", "end_marker", "comments"});
  TestData t;
  t.title = s.TextField(doc, "title", 30);
  t.marking = s.Byte(doc, "marking", std::nullopt, 1, 3);
  if (doc["hint"]) {
    t.hasHint = true;
    t.hint = ParseHint(s, doc["hint"]);
  }
  YAML::Node qs = s.List(doc, "questions", 1, kTestMaxQuestions);
  for (const auto& qn : qs) {
    s.OnlyKeys(qn, {"lines", "choices", "hint"});
    TestQuestion q;
    q.lines = ParseLines(s, qn, "lines", 0, kTestMaxLines, 70);
    q.choices = ParseLines(s, qn, "choices", 1, kTestMaxChoices, 70);
    if (qn["hint"]) {
      q.hasHint = true;
      q.hint = ParseHint(s, qn["hint"]);
    }
    t.questions.push_back(std::move(q));
  }
  if (doc["end_marker"]) {
    t.endMarker = s.Byte(doc, "end_marker");
    if (t.endMarker == kQuestionMarker) s.Fail(doc["end_marker"], "`end_marker` 81 would start another question");
  }
  t.comments = ParseComments(s, doc);
  return t;
}

// --- help and hypertext ------------------------------------------------------

std::string JoinTopic(const std::vector<std::string>& lines) {
  std::string t;
  // Each line gets a newline, the last one too, which is the form ParseTopics splits: "a", an
  // empty line and "b" become three newline-ended pieces and come back as three lines.
  for (const auto& l : lines) t += ToUtf8(l) + "\n";
  return t;
}

// True when the lines survive as a literal block scalar (a leading blank on
// the first line or trailing empty lines do not, with this emitter).
bool LiteralKeepsLines(const std::vector<std::string>& lines) {
  // A topic without lines is left to the `lines` field, which can hold an empty list.
  if (lines.empty()) return false;
  std::string text = JoinTopic(lines);
  YAML::Emitter e;
  // The trial has the same shape as the entry EmitTopics writes, a `text` key in a mapping, and
  // passes only when the text comes back unchanged. The rules by which the emitter treats blanks
  // therefore need not be repeated here.
  e << YAML::BeginMap << YAML::Key << "text" << YAML::Value << YAML::Literal << text << YAML::EndMap;
  if (!e.good()) return false;
  try {
    YAML::Node n = YAML::Load(e.c_str());
    return n["text"] && n["text"].IsScalar() && n["text"].Scalar() == text;
  } catch (const YAML::Exception&) {
    return false;
  }
}

void EmitTopics(YAML::Emitter& e, const TopicFileData& t, bool asBlocks) {
  e << YAML::Key << "kind" << YAML::Value << (t.kind == "HLP" ? "help" : "hypertext");
  e << YAML::Key << "entries" << YAML::Value << YAML::BeginSeq;
  for (const auto& en : t.entries) {
    e << YAML::BeginMap << YAML::Key << "word" << YAML::Value;
    EmitText(e, en.word);
    // Height and width are written only when they differ from the sizes ParseTopics works out from
    // the same lines, so leaving them out loses nothing.
    if (en.topic.height != DefaultTopicHeight(en.topic.lines))
      e << YAML::Key << "height" << YAML::Value << int(en.topic.height);
    if (en.topic.width != DefaultTopicWidth(en.topic.lines))
      e << YAML::Key << "width" << YAML::Value << int(en.topic.width);
    if (asBlocks && LiteralKeepsLines(en.topic.lines)) {
      e << YAML::Key << "text" << YAML::Value << YAML::Literal << JoinTopic(en.topic.lines);
    } else {
      e << YAML::Key << "lines" << YAML::Value;
      EmitTextList(e, en.topic.lines);
    }
    e << YAML::EndMap;
  }
  e << YAML::EndSeq;
}

TopicFileData ParseTopics(const Source& s, const YAML::Node& doc, const std::string& kind) {
  s.OnlyKeys(doc, {"kind", "entries"});
  TopicFileData t;
  t.kind = kind;
  YAML::Node entries = s.List(doc, "entries", 0, kTopicMaxEntries);
  for (const auto& en : entries) {
    s.OnlyKeys(en, {"word", "height", "width", "text", "lines"});
    TopicEntry e;
    e.word = s.TextField(en, "word", 30, std::nullopt);
    if (en["text"] && en["lines"]) s.Fail(en, "give either `text` or `lines`, not both");
    if (en["text"]) {
      // No limit is set here, since it holds for one line and not for the whole text; the loop
      // further down checks each line after the split.
      std::string text = s.Text(en["text"], "`text`", std::string::npos);
      size_t start = 0;
      // A newline at the very end closes the last line and adds no empty one, while an empty line
      // in between is kept. A last line without a newline is taken too: `nl` becomes the size, and
      // `start` then lies past it and ends the loop.
      while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        e.topic.lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
      }
    } else if (en["lines"]) {
      e.topic.lines = ParseLines(s, en, "lines", 0, 100000, kTopicMaxLineLength);
    }
    // Runs on the converted lines, whether they came from `text` or `lines`. An entry with neither
    // has no lines, so `where` is never made from an absent node.
    for (size_t i = 0; i < e.topic.lines.size(); ++i) {
      const auto& l = e.topic.lines[i];
      YAML::Node where = en["text"] ? en["text"] : en["lines"];
      std::string what = "line " + std::to_string(i + 1) + " of the topic of \"" + ToUtf8(e.word) + "\"";
      if (l.size() > static_cast<size_t>(kTopicMaxLineLength))
        s.Fail(where, what + ": " + std::to_string(l.size()) + " characters; at most " +
                          std::to_string(kTopicMaxLineLength) + " fit");
      if (!l.empty() && l[0] == ']') s.Fail(where, what + " starts with \"]\", which would end the topic there");
      if (l.find(static_cast<char>(234)) != std::string::npos)
        s.Fail(where, what + " holds the character 234 (\xCE\xA9), which ends a stored line");
    }
    // The defaults depend on the lines, so this has to follow the reading of `text` or `lines`.
    e.topic.height = s.Byte(en, "height", DefaultTopicHeight(e.topic.lines));
    e.topic.width = s.Byte(en, "width", DefaultTopicWidth(e.topic.lines));
    t.entries.push_back(std::move(e));
  }
  return t;
}

// --- screen library ---------------------------------------------------------

std::string TwoDigits(size_t k) { return (k < 10 ? "0" : "") + std::to_string(k); }

void EmitScreens(YAML::Emitter& e, const ScreenLibraryData& lib, const std::string& stem) {
  e << YAML::Key << "kind" << YAML::Value << "screens";
  e << YAML::Key << "screens" << YAML::Value << YAML::BeginSeq;
  for (size_t k = 0; k < lib.screens.size(); ++k) {
    e << YAML::BeginMap << YAML::Key << "name" << YAML::Value;
    EmitText(e, lib.screens[k].name);
    // This name has to match the one UnpackFrom gives the side file of the same screen, or the
    // trial build would not find it. With the stem "screens" the first image is "screens-01.img"
    // and the tenth "screens-10.img".
    e << YAML::Key << "image" << YAML::Value << YAML::DoubleQuoted << stem + "-" + TwoDigits(k + 1) + ".img";
    e << YAML::EndMap;
  }
  e << YAML::EndSeq;
}

// A screen from a UTF-8 text file, every cell in the `colour` given
// (light gray on black without one).
Bytes TextScreenImage(const Source& s, const YAML::Node& sn, const SideFileLoader& load) {
  if (sn["image"]) s.Fail(sn, "give either `image` or `text`, not both");
  YAML::Node txt = sn["text"];
  if (!txt.IsScalar()) s.Fail(txt, "`text`: expected a file name");
  uint8_t attr = 0x07;
  if (sn["colour"] && sn["color"]) s.Fail(sn, "give `colour` once");
  // Either spelling works. When neither is there, the undefined node tests false and `attr` keeps
  // its starting value.
  if (YAML::Node c = sn["colour"] ? sn["colour"] : sn["color"]) {
    const auto parsed = c.IsScalar() ? ParseScreenColour(c.Scalar()) : std::nullopt;
    if (!parsed)
      s.Fail(c, "`colour`: expected a colour such as \"yellow on blue\" or an attribute byte such as 0x1E");
    attr = *parsed;
  }
  const Bytes text = load(txt.Scalar(), static_cast<size_t>(txt.Mark().line + 1));
  return ScreenImage(CellsFromText(text, attr, txt.Scalar()));
}

ScreenLibraryData ParseScreens(const Source& s, const YAML::Node& doc, const SideFileLoader& load) {
  s.OnlyKeys(doc, {"kind", "screens"});
  ScreenLibraryData lib;
  YAML::Node list = s.List(doc, "screens", 0, kScreenMaxNames);
  for (const auto& sn : list) {
    s.OnlyKeys(sn, {"name", "image", "text", "colour", "color"});
    LibraryScreen scr;
    scr.name = s.TextField(sn, "name", 20, std::nullopt);
    // A `text` screen is finished here: ScreenImage gives two bytes for each of the 80 x 25 cells,
    // so only an `image` file needs the size test below.
    if (sn["text"]) {
      scr.image = TextScreenImage(s, sn, load);
      lib.screens.push_back(std::move(scr));
      continue;
    }
    if (sn["colour"] || sn["color"]) s.Fail(sn, "a colour goes with a `text` file, not with an `image`");
    YAML::Node img = s.Need(sn, "image");
    if (!img.IsScalar()) s.Fail(img, "`image`: expected a file name");
    scr.image = load(img.Scalar(), static_cast<size_t>(img.Mark().line + 1));
    // Besides image files of a wrong size, this stops the empty Bytes that UnpackFrom's loader
    // returns for a name it does not know.
    if (scr.image.size() != kScreenUnit)
      s.Fail(img, "the image " + img.Scalar() + " has " + std::to_string(scr.image.size()) + " bytes; a screen is " +
                      std::to_string(kScreenUnit) + " (80 x 25 cells of character and attribute)");
    lib.screens.push_back(std::move(scr));
  }
  return lib;
}

std::string Emitted(const std::function<void(YAML::Emitter&)>& body) {
  YAML::Emitter e;
  e.SetIndent(2);
  e << YAML::BeginMap;
  body(e);
  e << YAML::EndMap;
  // The emitter records misuse in its state and does not throw, so one test at the end covers all
  // that `body` wrote. The text of c_str belongs to the emitter, hence the copy.
  if (!e.good()) throw AuthoringError("internal error: " + e.GetLastError());
  return std::string(e.c_str()) + "\n";
}

}  // namespace

// BuildFromYaml sets the extensions by kind on its own, so a change has to be made in both places.
// The match is exact, with case, and an unknown signature gives an empty text, not an error.
std::string KindExtensionOfSignature(const std::string& sig) {
  if (sig == "MNU") return ".MNU";
  if (sig == "QIZ") return ".QIZ";
  if (sig == "TST") return ".TST";
  if (sig == "HLP") return ".hlp";
  if (sig == "HYP") return ".hyp";
  if (sig == "SCR") return ".SCR";
  if (sig == "CHP") return ".bin";
  return "";
}

BuildResult BuildFromYaml(const std::string& yaml, const std::string& fileName, const SideFileLoader& load) {
  YAML::Node doc;
  try {
    doc = YAML::Load(yaml);
  } catch (const YAML::Exception& ex) {
    FailAtLine(fileName, static_cast<size_t>(ex.mark.line + 1), "not valid YAML: " + ex.msg);
  }
  Source s(fileName);
  // An empty source loads as a null node and is refused here too, before `kind` is looked up.
  if (!doc || !doc.IsMap()) FailInFile(fileName, "expected a YAML mapping with a `kind:` field");
  YAML::Node k = s.Need(doc, "kind");
  // A `kind` that is a list or a mapping becomes an empty text and ends in the refusal of unknown
  // kinds.
  std::string kind = k.IsScalar() ? k.Scalar() : "";
  BuildResult r;
  // yaml-cpp can also throw while nodes are being read, after the text as a whole has loaded; such
  // errors are given the file and line as well.
  try {
    if (kind == "menu") {
      r.bytes = MenuFileBytes(ParseMenu(s, doc));
      r.kindExtension = ".MNU";
    } else if (kind == "quiz") {
      r.bytes = QuizFileBytes(ParseQuiz(s, doc));
      r.kindExtension = ".QIZ";
    } else if (kind == "test") {
      r.bytes = TestFileBytes(ParseTest(s, doc));
      r.kindExtension = ".TST";
    } else if (kind == "help" || kind == "hypertext") {
      r.bytes = TopicFileBytes(ParseTopics(s, doc, kind == "help" ? "HLP" : "HYP"));
      r.kindExtension = kind == "help" ? ".hlp" : ".hyp";
    } else if (kind == "screens") {
      r.bytes = ScreenLibraryBytes(ParseScreens(s, doc, load));
      r.kindExtension = ".SCR";
    } else {
      s.Fail(k, "unknown kind \"" + kind + "\" (menu, quiz, test, help, hypertext or screens)");
    }
  } catch (const YAML::Exception& ex) {
    FailAtLine(fileName, static_cast<size_t>(ex.mark.line + 1), ex.msg);
  }
  return r;
}

namespace {

// Unpacks a typed file read from `data` (in memory, or a file read through
// its buffer); `head` is its first four bytes (fewer in a shorter file), and
// `holds` tells whether it holds exactly the given bytes.
template <typename Data>
UnpackResult UnpackFrom(Data& data, const Bytes& head, uint64_t size, const std::function<bool(const Bytes&)>& holds,
                        const std::string& fileName, const std::string& stem) {
  UnpackResult res;
  std::string sig = SignatureOf(head);
  res.kindExtension = KindExtensionOfSignature(sig);
  // The file's content, written anew by the same writers the build uses. Comparing a source with
  // this, and not with the file itself, lets a file be unpacked even when it differs in bytes that
  // the structure does not carry.
  Bytes canonical;
  std::vector<std::function<void(YAML::Emitter&)>> forms;  // preferred first
  if (sig == "MNU") {
    auto m = ReadWhole(ReadMenuFile, data, fileName);
    canonical = MenuFileBytes(m);
    // Captured by value, because the forms are run after this branch and its `m` are gone.
    forms.push_back([m](YAML::Emitter& e) { EmitMenu(e, m); });
  } else if (sig == "QIZ") {
    auto q = ReadWhole(ReadQuizFile, data, fileName);
    canonical = QuizFileBytes(q);
    forms.push_back([q](YAML::Emitter& e) { EmitQuiz(e, q); });
  } else if (sig == "TST") {
    auto t = ReadWhole(ReadTestFile, data, fileName);
    // ParseTest wants at least one question, so such a file is refused with a message of its own
    // before any source is tried.
    if (t.questions.empty())
      FailAtOffset(fileName, 0, "the test has no questions; a source needs at least one");
    canonical = TestFileBytes(t);
    forms.push_back([t](YAML::Emitter& e) { EmitTest(e, t); });
  } else if (sig == "HLP" || sig == "HYP") {
    auto t = ReadWhole(ReadTopicFile, data, fileName);
    canonical = TopicFileBytes(t);
    // Two forms, since LiteralKeepsLines tests the raw text only: should the blocks not build back
    // to the same bytes, the trial goes on with quoted lines throughout.
    forms.push_back([t](YAML::Emitter& e) { EmitTopics(e, t, true); });
    forms.push_back([t](YAML::Emitter& e) { EmitTopics(e, t, false); });
  } else if (sig == "SCR") {
    auto lib = ReadWhole(ReadScreenLibrary, data, fileName);
    canonical = ScreenLibraryBytes(lib);
    // The images have to be listed before the trial below, where `fromMemory` serves them by name.
    for (size_t k = 0; k < lib.screens.size(); ++k)
      res.sideFiles.push_back({stem + "-" + TwoDigits(k + 1) + ".img", lib.screens[k].image});
    forms.push_back([lib, stem](YAML::Emitter& e) { EmitScreens(e, lib, stem); });
  } else if (sig == "CHP") {
    FailInFile(fileName, "a compiled chapter; use `quillmark decompile`");
  } else if (size < 4) {
    // This test has to come before the next one, which reads four bytes of `head`.
    FailAtOffset(fileName, 0, "the file has " + std::to_string(size) + " bytes, too few for a kind signature");
  } else if (head[0] == 3) {
    FailAtOffset(fileName, 0, "unknown kind signature \"" + std::string(head.begin() + 1, head.begin() + 4) + "\"");
  } else {
    FailInFile(fileName, "not a typed lesson file (no kind signature); a text chapter needs no unpacking");
  }
  // The source must give back the same bytes: try each form until one does.
  SideFileLoader fromMemory = [&](const std::string& name, size_t) {
    for (const auto& f : res.sideFiles)
      if (f.name == name) return f.data;
    return Bytes{};
  };
  std::string why;
  // The first form that builds back wins. `why` is overwritten by each failure, so the final
  // message gives the reason of the last form. Emitted stands outside the try: an emitter error
  // ends the unpacking and is not taken for a form that failed.
  for (const auto& form : forms) {
    std::string yaml = Emitted(form);
    try {
      if (BuildFromYaml(yaml, "the source", fromMemory).bytes == canonical) {
        res.yaml = yaml;
        // True when the file is not byte for byte what the writer makes of its content, although
        // the source is right for that content. For a ByteFile this reads the file through again,
        // so it is asked once, after a form has been found.
        res.fillerDiffers = !holds(canonical);
        return res;
      }
      why = "it builds back to other bytes";
    } catch (const AuthoringError& e) {
      why = e.what();
    }
  }
  FailInFile(fileName, "its content cannot be written as a source that builds it back (" + why + ")");
}

}  // namespace

UnpackResult UnpackToYaml(const Bytes& data, const std::string& fileName, const std::string& stem) {
  const Bytes head(data.begin(), data.begin() + static_cast<long>(std::min<size_t>(data.size(), 4)));
  return UnpackFrom(data, head, data.size(), [&](const Bytes& b) { return b == data; }, fileName, stem);
}

UnpackResult UnpackToYaml(ByteFile& file, const std::string& fileName, const std::string& stem) {
  const uint64_t size = static_cast<uint64_t>(file.Size());
  file.Seek(0);
  const Bytes head = file.Read(static_cast<size_t>(std::min<uint64_t>(size, 4)));
  auto holds = [&](const Bytes& b) {
    // The sizes come first: the loop compares only as far as `b` goes, so a longer file that
    // starts with the same bytes would otherwise pass.
    if (b.size() != size) return false;
    file.Seek(0);
    for (size_t at = 0; at < b.size();) {
      // Peek shows buffered bytes and Advance steps past those compared, so the file is never held
      // whole here. The min keeps the comparison inside `b` when the buffer reaches further, and
      // an empty part means there is nothing more to read, which also keeps the loop from running
      // forever.
      const auto part = file.Peek();
      const size_t n = std::min(part.size(), b.size() - at);
      if (n == 0 || !std::equal(part.begin(), part.begin() + static_cast<long>(n), b.begin() + static_cast<long>(at)))
        return false;
      file.Advance(n);
      at += n;
    }
    return true;
  };
  return UnpackFrom(file, head, size, holds, fileName, stem);
}

}  // namespace quill::authoring
