/*
 * Renders the contents of one lesson file as indented UTF-8 text. DescribeLessonFile picks a
 * reader by the file's kind signature: menus, quizzes, tests, topic files and screen libraries are
 * read into a structure and then printed, while chapters are walked line by line, each line's
 * start going through a ScriptModel into a Summary. A file without a signature is taken for a text
 * chapter. The text is gathered in a string, so a refusal midway returns no partial summary.
 */
#include "authoring/info.h"

#include <map>
#include <sstream>

#include "authoring/chapter.h"
#include "authoring/errors.h"
#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "files/screen_library.h"
#include "authoring/script.h"
#include "files/topic_file.h"
#include "files/line_codec.h"
#include "toolkit/cp437.h"

namespace quill::authoring {

namespace {

// Quotes inside the string are not escaped: the result is for reading, not for parsing back.
std::string Q(const std::string& cp437) { return "\"" + Cp437ToUtf8(cp437) + "\""; }

// A value outside 1 to 3 is not refused here; the callers print the number beside the name, so it
// still shows.
const char* MarkingName(int m) {
  switch (m) {
    case 1: return "repeat until right";
    case 2: return "two tries";
    case 3: return "one try";
    default: return "unknown";
  }
}

void DescribeMenu(std::ostream& o, const MenuData& m) {
  o << "  title " << Q(m.title) << "\n  headings " << Q(m.heading1) << ", " << Q(m.heading2) << "\n";
  // The int casts make the fields print as numbers; a byte-sized one would go out as a character.
  o << "  colours: title " << int(m.titleFg) << " on " << int(m.titleBg) << ", page " << int(m.pageBg)
    << ", highlight " << int(m.highlightFg) << " on " << int(m.highlightBg) << ", items " << int(m.itemFg)
    << ", box " << int(m.boxBg) << ", frame " << int(m.frameFg) << " (style " << int(m.frameStyle) << ")\n";
  // The count covers m.items only; QUIT is fixed text and not one of them.
  o << "  " << m.items.size() << " items, then QUIT:\n";
  for (size_t i = 0; i < m.items.size(); ++i)
    o << "    " << i + 1 << ". " << Q(m.items[i].caption) << " -> " << Q(m.items[i].chapter) << "\n";
}

void DescribeQuiz(std::ostream& o, const QuizData& q) {
  o << "  title " << Q(q.title) << ", marking " << int(q.marking) << " (" << MarkingName(q.marking) << ")\n";
  o << "  " << q.pairs.size() << " pairs (questions at column " << int(q.questionColumn) << ", answers at column "
    << int(q.answerColumn) << "):\n";
  for (size_t i = 0; i < q.pairs.size(); ++i)
    o << "    " << i + 1 << ". " << Q(q.pairs[i].first) << " = " << Q(q.pairs[i].second) << "\n";
}

void DescribeTest(std::ostream& o, const TestData& t) {
  o << "  title " << Q(t.title) << ", marking " << int(t.marking) << " (" << MarkingName(t.marking) << ")"
    << (t.hasHint ? ", with a general hint" : "") << "\n";
  o << "  " << t.questions.size() << " questions:\n";
  for (size_t i = 0; i < t.questions.size(); ++i) {
    const auto& q = t.questions[i];
    // Only the first line of a question is shown, with "..." when there are more. The choice at
    // index 0 is the one printed as right.
    o << "    " << i + 1 << ". " << (q.lines.empty() ? std::string("(no text)") : Q(q.lines[0]))
      << (q.lines.size() > 1 ? " ..." : "") << "  [" << q.choices.size() << " choices, right: "
      << Q(q.choices[0]) << (q.hasHint ? ", hint" : "") << "]\n";
  }
}

// The counts of a chapter's lines by kind, taken one line at a time.
class Summary {
 public:
  void Add(const ScriptLine& l) {
    ++lines_;
    // Consumed lines belong to an earlier command, so they count in the total but under no kind.
    // Blank lines do the same, which is why the kinds may add up to less than the total.
    if (l.consumed) return;
    // Commands are keyed by their first two characters, so "#GT" and "#GX" both count as "#G"; a
    // lone "#" is too short for that and counts as text.
    if (IsPageMark(l.text)) ++pages_;
    else if (l.text.size() >= 2 && l.text[0] == '#') families_[l.text.substr(0, 2)]++;
    else if (!l.text.empty()) ++text_;
  }
  std::string Text() const {
    std::ostringstream o;
    o << "  " << lines_ << " lines: " << text_ << " text, " << pages_ << " page marks\n  commands:";
    // The map hands the families out sorted, whatever their order in the chapter.
    for (const auto& [f, n] : families_) o << " " << f << " x" << n;
    o << "\n";
    return o.str();
  }

 private:
  std::map<std::string, int> families_;
  size_t lines_ = 0, pages_ = 0, text_ = 0;
};

// What a chapter's line needs to be told apart: its start. Longer lines are
// looked at up to here, so that no line, however long, is held whole.
constexpr size_t kLineLookedAt = 4096;

void DescribeCompiled(std::ostream& o, BlockReader& r, const std::string& fileName) {
  ScriptModel model;
  Summary summary;
  // Block lines are found during the walk but printed last, after the tables that the walk returns
  // only at its end.
  std::ostringstream blocks;
  size_t n = 0;
  CompiledChapterData c = WalkCompiledChapter(r, kLineLookedAt, [&](BodyLine& l, size_t blockEnd) {
    ++n;
    // The model must see every line in order, since whether a line is consumed depends on the
    // commands before it.
    summary.Add(model.Next(l.text));
    // The size runs from the end of the line to the end of the block: a line ending at 9000 with a
    // block ending at 9500 gives 500 bytes.
    if (l.block != BlockKind::None)
      blocks << "  line " << n << " " << Q(l.text) << " carries a " << BlockSignature(l.block) << " block of "
             << blockEnd - l.end << " bytes\n";
  });
  o << fileName << ": compiled chapter (CHP), " << r.Size() << " bytes\n";
  o << "  page table: " << c.pages.size() << " entries";
  // Eight entries a row: a new row starts at k = 0, 8, 16. Entries are numbered from 1, the
  // questions below from 0.
  for (size_t k = 0; k < c.pages.size(); ++k) o << (k % 8 == 0 ? "\n    " : " ") << k + 1 << "@" << c.pages[k];
  o << "\n  question table: highest question " << c.highestQuestion << "\n";
  for (size_t q = 0; q < c.questions.size(); ++q) {
    o << "    " << q << ": @Q " << c.questions[q].qOffset << ", @C " << c.questions[q].cOffset << ", answers";
    for (auto a : c.questions[q].answers) o << " " << a;
    o << "\n";
  }
  o << "  header " << c.headerEnd << " bytes, body from " << kChapterBodyOffset << "\n";
  o << summary.Text() << blocks.str();
}

void DescribeText(std::ostream& o, const std::filesystem::path& path, const std::string& fileName) {
  TextFile text;
  // Opening and reading are both wrapped, so that a failure of either comes out as an
  // AuthoringError.
  Friendly([&] { text.Open(path); });
  ScriptModel model;
  Summary summary;
  std::string line;
  while (!text.AtEnd()) {
    Friendly([&] { text.ReadLine(kLineLookedAt, line); });
    summary.Add(model.Next(line));
  }
  o << fileName << ": text chapter\n" << summary.Text();
}

}  // namespace

// The kind comes from the contents, never from the name; `fileName` only labels the summary and
// the errors.
std::string DescribeLessonFile(const std::filesystem::path& path, const std::string& fileName) {
  ByteFile file;
  OpenInputFile(path, file);
  const std::string sig = Friendly([&] { return KindOf(file); });
  // Every reader goes through the file from its start, in order.
  std::ostringstream o;
  // The generic parameter lets each reader return its own structure through this one call.
  auto read = [&](auto reader) { return ReadWhole(reader, file, fileName); };
  if (sig == "CHP") {
    BlockReader r(file, fileName);
    // Back to the start, wherever the signature check left the file.
    r.Seek(0);
    DescribeCompiled(o, r, fileName);
  } else if (sig == "MNU") {
    o << fileName << ": chapter menu (MNU)\n";
    DescribeMenu(o, read(ReadMenuFile));
  } else if (sig == "QIZ") {
    o << fileName << ": matching quiz (QIZ)\n";
    DescribeQuiz(o, read(ReadQuizFile));
  } else if (sig == "TST") {
    o << fileName << ": multiple-choice test (TST)\n";
    DescribeTest(o, read(ReadTestFile));
  } else if (sig == "HLP" || sig == "HYP") {
    // Help and hypertext files share one reader and one layout; only the word in the heading
    // differs.
    auto t = read(ReadTopicFile);
    o << fileName << ": " << (sig == "HLP" ? "help" : "hypertext") << " file (" << sig << "), " << t.entries.size()
      << " entries\n";
    for (size_t i = 0; i < t.entries.size(); ++i) {
      const auto& e = t.entries[i];
      o << "  " << i + 1 << ". " << Q(e.word) << " at " << e.position << ": " << int(e.topic.height) << " x "
        << int(e.topic.width) << ", " << e.topic.lines.size() << " lines\n";
    }
  } else if (sig == "SCR") {
    auto lib = read(ReadScreenLibrary);
    o << fileName << ": screen library (SCR), " << lib.screens.size() << " screens\n";
    // The position is computed from the index: the first screen is at one unit, the second at two.
    for (size_t i = 0; i < lib.screens.size(); ++i)
      o << "  " << i + 1 << ". " << Q(lib.screens[i].name) << " at " << kScreenUnit * (i + 1) << "\n";
  } else if (sig == "PRE" || sig == "PST") {
    o << fileName << ": a \"" << sig << "\" file, which the player does not open\n";
  } else if (!sig.empty()) {
    FailAtOffset(fileName, 0, "unknown kind signature \"" + sig + "\"");
  } else {
    // DescribeText opens the path itself, so this handle is given up first.
    file.Close();
    DescribeText(o, path, fileName);
  }
  return o.str();
}

}  // namespace quill::authoring
