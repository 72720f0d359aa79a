// Lint: every chapter read line by line from the first on, each line handed to
// the checks of its kind.
#include "authoring/lint.h"

#include "authoring/linter.h"

#include <tuple>

namespace quill::authoring {

std::vector<Finding> LintLesson(const std::filesystem::path& dir) { return lint::Linter(dir).Run(); }

namespace lint {

std::vector<Finding> Linter::Run() {
  std::string first = LessonBaseName;
  auto path = Locate(first);
  if (!path) {
    Add(first, 0, true, "the lesson has no first chapter (" + first + ".bin or " + first + ".chp)");
    return findings_;
  }
  queue_.push_back({*path, true});
  while (!queue_.empty()) {
    auto [p, isFirst] = queue_.front();
    queue_.pop_front();
    LintChapter(p, isFirst);
  }
  // Each file's findings in line order (the whole file's first), the files
  // in the order they were first named.
  std::map<std::string, size_t> fileOrder;
  for (const auto& f : findings_) fileOrder.emplace(f.file, fileOrder.size());
  std::stable_sort(findings_.begin(), findings_.end(), [&](const Finding& a, const Finding& b) {
    return std::tuple(fileOrder[a.file], a.line, a.column) < std::tuple(fileOrder[b.file], b.line, b.column);
  });
  return findings_;
}

void Linter::Add(const std::string& file, size_t line, bool error, const std::string& msg, size_t column) {
  findings_.push_back({file, line, error, msg, column});
}

std::optional<fs::path> Linter::Locate(const std::string& name) {
  std::string base = FileBaseName(name);
  if (auto p = FindLessonFile(dir_, base + ".bin")) return p;
  return FindLessonFile(dir_, base + ".chp");
}

std::unique_ptr<ByteFile> Linter::Open(const fs::path& p) {
  auto f = std::make_unique<ByteFile>();
  try {
    OpenInputFile(p, *f);
    return f;
  } catch (const AuthoringError& e) {
    Add(Name(p), 0, true, WithoutFile(e.what(), DisplayName(p)));
    return nullptr;
  }
}

void Linter::LintChapter(const fs::path& path, bool isFirst) {
  // Each chapter once, however it is named: by identity, which needs no
  // canonical path (there is none for a path longer than PATH_MAX).
  const auto id = IdOf(path);
  if (id && !chaptersSeen_.insert(*id).second) return;
  std::string name = Name(path);
  auto file = Open(path);
  if (!file) return;
  // The player's rule: the "CHP" signature makes a compiled chapter, another
  // kind's signature is refused, anything else is a text chapter.
  ChapterForm form = ChapterForm::Text;
  if (!Check(name, 0, [&] {
        file->Seek(0);
        const Bytes head = file->Read(static_cast<size_t>(std::min<int64_t>(file->Size(), 4)));
        form = ChapterFormOf(head);
      }))
    return;
  Chapter c;
  c.file = name;
  c.compiled = form == ChapterForm::Compiled;
  c.isFirst = isFirst;
  if (c.compiled) {
    StaleCompiledForm(path, *file);
    BlockReader r(*file, name);
    CompiledChapterData header;
    if (!Check(name, 0, [&] { header = ReadCompiledChapterHeader(r); })) return;
    // The offsets of the tables, each with what names it. An offset below
    // the body is refused by the player, 0 ends the chapter.
    std::map<int64_t, std::string> targets;
    std::map<int64_t, int> questionAt;
    auto target = [&](int32_t offset, const std::string& what) {
      if (offset >= kChapterBodyOffset) targets.emplace(offset, what);
    };
    for (size_t q = 0; q < header.questions.size(); ++q)
      questionAt.emplace(header.questions[q].qOffset, static_cast<int>(q));
    for (size_t k = 0; k < header.pages.size(); ++k)
      target(header.pages[k], "page-table entry " + std::to_string(k + 1));
    for (size_t q = 0; q < header.questions.size(); ++q) {
      const std::string of = " of question " + std::to_string(q);
      target(header.questions[q].qOffset, "the @Q offset" + of);
      target(header.questions[q].cOffset, "the @C offset" + of);
      for (size_t j = 0; j < header.questions[q].answers.size(); ++j)
        target(header.questions[q].answers[j], "answer offset " + std::to_string(j + 1) + of);
    }
    // The first pass reads the whole chapter, so that a malformed one is
    // refused before any of its lines is checked, notes its labels and the
    // lines the tables send the reading to.
    size_t index = 0;
    if (!Check(name, 0, [&] {
          WalkCompiledChapter(r, kLineLookedAt, [&](BodyLine& l, size_t) {
            if (auto q = questionAt.find(static_cast<int64_t>(l.offset)); q != questionAt.end())
              c.questionLine.emplace(q->second, index);
            if (auto it = targets.find(static_cast<int64_t>(l.offset)); it != targets.end()) {
              c.entries.insert(index);
              targets.erase(it);
            }
            c.NoteLabel(Seen(l.text), index++);
          });
        }))
      return;
    for (const auto& [offset, what] : targets)
      Add(name, 0, false,
          what + " (offset " + std::to_string(offset) +
              ") is not the start of a line: lint cannot tell which host commands the player runs from there");
    bool pendingRendered = false;
    size_t n = 0;
    Check(name, 0, [&] {
      WalkCompiledChapter(r, kLineLookedAt, [&](BodyLine& b, size_t blockEnd) {
        Line l;
        const std::string seen = Seen(b.text);
        l.Note(seen.data(), seen.size());
        l.length = b.end - b.offset - 1;
        l.number = ++n;
        l.consumed = b.consumed;
        l.block = b.block;
        if (l.consumed) {
          l.rendered = pendingRendered;
        } else {
          const char ch = l.text.empty() ? 0 : l.text[0];
          l.rendered = ch != 0 && ch != '#' && ch != '{' && !IsPageMark(l.text);
          pendingRendered = ConsumedLinesRendered(l.text);
        }
        if (b.block != BlockKind::None) {
          r.Seek(static_cast<int64_t>(b.end));
          l.blockBytes = r.Raw(blockEnd - b.end, "the block");
        }
        Feed(c, std::move(l));
      });
    });
  } else if (form == ChapterForm::OtherKind) {
    Add(name, 0, true, "a \"" + KindOf(*file) + "\" file, not a chapter: the player refuses it");
    return;
  } else {
    // The first pass only needs the start of each line.
    size_t index = 0;
    if (!Check(name, 0, [&] {
          TextLines first(*file);
          Line line;
          while (first.Next(line)) {
            const std::string& start = line.text;
            c.NoteLabel(start, index++);
            c.hasBranch = c.hasBranch || start.rfind("#QM", 0) == 0;
            c.hasPageBack = c.hasPageBack || (start.rfind("#W", 0) == 0 && start.find('P', 2) != std::string::npos);
          }
        }))
      return;
    Line l;
    TextLines second(*file);
    ScriptModel model;
    Check(name, 0, [&] {
      while (second.Next(l)) {
        ScriptLine m = model.Next(l.text);
        l.number = m.number;
        l.consumed = m.consumed;
        l.rendered = m.rendered;
        l.block = m.block;
        Feed(c, std::move(l));
      }
    });
  }
  while (!c.window.empty()) LintFront(c);
}

std::string Linter::Seen(std::string t) {
  std::replace(t.begin(), t.end(), static_cast<char>(HardSpace), ' ');
  return t;
}

bool Linter::ResumesBehind(const Chapter& c, const std::string& t) {
  if (c.hasPageBack && t == "%") return true;
  if (!c.hasBranch || t.size() < 2 || t[0] != '@') return false;
  return t[1] == 'Q' || t[1] == 'C' || (t.size() == 2 && t[1] >= '1' && t[1] <= '0' + kMaxAnswers);
}

void Linter::FollowReadings(Chapter& c, Line& l, size_t index) {
  const std::string& t = l.text;
  if (c.entries.count(index)) c.reading.set(0);
  l.reachable = c.reading[0];
  std::bitset<kReadingStates> next = c.reading >> 1;
  if (c.compiled && l.ReaderEnds()) {
    // The compiled reader ends the chapter at such a line however it is read.
    next.reset();
  } else if (l.reachable && !IsEndCommand(t)) {
    next.set(static_cast<size_t>(FollowingLines(t)));
  }
  if (!c.compiled && ResumesBehind(c, t)) next.set(0);
  c.reading = next;
}

void Linter::Feed(Chapter& c, Line l) {
  FollowReadings(c, l, c.first + c.window.size());
  c.window.push_back(std::move(l));
  while (c.window.size() > kLookAhead) LintFront(c);
}

void Linter::LintFront(Chapter& c) {
  LintLine(c, c.first);
  c.window.pop_front();
  ++c.first;
}

void Linter::LintLine(Chapter& c, size_t i) {
  const std::string& file = c.file;
  const bool compiled = c.compiled;
  const Line& l = *c.At(i);
  const std::string& t = l.text;
  // The colours carry from one rendered line to the next. A box's lines
  // start in the box's own pair, and the box gives the old colours back;
  // any other command may change them.
  // Lines that leave the colours as they are: blank lines, page marks, and
  // the commands that place the cursor, wait, sound or draw the title bar.
  const bool keepsColours = !l.consumed && (t.empty() || IsPageMark(t) ||
                                            (t.size() >= 2 && t[0] == '#' && std::string_view("CRDNT").find(t[1]) != std::string_view::npos));
  if (keepsColours) {
  } else if (!l.rendered) {
    c.colours = l.consumed ? Colours{} : BoxColours(t);
    c.boxOpen = c.colours.fg.has_value();
    // "#EW" and "#EF" leave their pair current, the normal colours by default.
    if (!l.consumed && (StartsWith(t, "#EW") || StartsWith(t, "#EF"))) {
      const size_t comma = t.find(',');
      if (comma == std::string::npos) {
        c.colours = {kNormalFg, kNormalBg};
      } else {
        ArgText a{t.substr(comma + 1)};
        const auto [fg, bg] = a.NumberPair();
        c.colours = {fg & 15, bg & 7};
      }
    }
  } else if (l.consumed) {
    if (!c.boxOpen) c.colours = {};
  } else if (c.boxOpen) {
    c.colours = {};
    c.boxOpen = false;
  }
  if (l.length > static_cast<size_t>(kMaxLineLength))
    Add(file, l.number, false,
        "the line has " + std::to_string(l.length) + " characters; the player keeps the first " +
            std::to_string(kMaxLineLength));
  if (l.rendered) {
    CheckHyperwords(file, l);
    InvisibleText(file, l, c.colours);
    MarkupCodes(file, l);
  }
  if (!compiled) {
    CompilableLine(file, l);
    Utf8Text(file, l);
  }
  if (l.reachable && t.size() >= 2 && t[0] == '#' && t[1] == 'U') HostCommand(file, l);
  ShownAsText(c, i);
  NoteReading(c, i);
  if (l.consumed) return;
  if (!compiled && IsPageMark(t) && t != "%")
    Add(file, l.number, false,
        "page mark \"" + T(t) + "\" is not exactly \"%\": going back a page in the text form does not count it");
  if (t.size() >= 2 && t[0] == '#') CommandFamily(c, i);
}

void Linter::CommandFamily(Chapter& c, size_t i) {
  const std::string& file = c.file;
  const bool compiled = c.compiled;
  const Line& l = *c.At(i);
  const std::string& t = l.text;
  switch (t[1]) {
    case 'M': MenuLine(file, l, compiled, c.isFirst); break;
    case 'W':
      if (t.find('H', 2) != std::string::npos) Topics(file, l.number, "HLP");  // the HELP button
      break;
    case 'G':
      if (t.size() >= 3 && t[2] == 'T') ScreenLine(file, l);
      break;
    case 'Q': QuestionLine(c, i); break;
    default: break;
  }
  CommandLine(c, i);
}

void Linter::HostCommand(const std::string& file, const Line& l) {
  const std::string_view args = std::string_view(l.text).substr(2);
  Add(file, l.number, false,
      "host command \"" + T(HostCommandLine(args)) +
          "\": it runs on the reader's machine (only if they agree, or with --allow-commands)" +
          (l.consumed ? "; read in order this line is the text of the command before it, but a jump or page "
                        "back reaches it as a command"
                      : ""));
  // The program and the parameters are each cut to 40 characters.
  const size_t comma = args.find(',');
  auto cut = [&](std::string_view part, size_t at, const char* what) {
    if (part.size() <= kCommandPartMax) return;
    Add(file, l.number, false,
        std::string("the host command's ") + what + " has " + std::to_string(part.size()) +
            " characters; the player keeps " + std::to_string(kCommandPartMax) + " and drops \"" +
            T(std::string(part.substr(kCommandPartMax))) + "\"",
        at + kCommandPartMax + 1);
  };
  cut(args.substr(0, comma), 2, "program");
  if (comma != std::string_view::npos) cut(args.substr(comma + 1), 2 + comma + 1, "parameter list");
}

}  // namespace lint
}  // namespace quill::authoring
