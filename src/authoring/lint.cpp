// Lint: every chapter read line by line from the first on, each line handed to
// the checks of its kind.
#include "authoring/lint.h"

#include "authoring/linter.h"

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
  return findings_;
}

void Linter::Add(const std::string& file, size_t line, bool error, const std::string& msg) {
  findings_.push_back({file, line, error, msg});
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
  std::string sig;
  if (!Check(name, 0, [&] { sig = KindOf(*file); })) return;
  Chapter c;
  c.file = name;
  c.compiled = sig == "CHP";
  c.isFirst = isFirst;
  if (c.compiled) {
    StaleCompiledForm(path, *file);
    // The first pass reads the whole chapter, so that a malformed one is
    // refused before any of its lines is checked, and notes its labels.
    BlockReader r(*file, name);
    size_t index = 0;
    if (!Check(name, 0, [&] {
          WalkCompiledChapter(r, kLineLookedAt, [&](BodyLine& l, size_t) { c.NoteLabel(Seen(l.text), index++); });
        }))
      return;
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
  } else if (!sig.empty()) {
    Add(name, 0, true, "a \"" + sig + "\" file, not a chapter: the player refuses it");
    return;
  } else {
    // The first pass only needs the start of each line.
    TextFile first;
    std::string start;
    size_t index = 0;
    if (!Check(name, 0, [&] {
          first.Open(path);
          while (!first.AtEnd()) {
            first.ReadLine(kLineLookedAt, start);
            c.NoteLabel(start, index++);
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

void Linter::Feed(Chapter& c, Line l) {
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
  if (!l.rendered) {
    c.colours = l.consumed ? Colours{} : BoxColours(t);
    c.boxOpen = c.colours.fg.has_value();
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
  }
  if (!compiled) CompilableLine(file, l);
  if (l.consumed) return;
  if (!compiled && IsPageMark(t) && t != "%")
    Add(file, l.number, false,
        "page mark \"" + T(t) + "\" is not exactly \"%\": going back a page in the text form does not count it");
  if (t.size() < 2 || t[0] != '#') return;
  switch (t[1]) {
    case 'M': MenuLine(file, l, compiled, c.isFirst); break;
    case 'U':
      Add(file, l.number, false,
          "host command \"" + T(HostCommandLine(std::string_view(t).substr(2))) +
              "\": it runs on the reader's machine (only if they agree, or with --allow-commands)");
      break;
    case 'W':
      if (t.find('H', 2) != std::string::npos) Topics(file, l.number, "HLP");  // the HELP button
      break;
    case 'G':
      if (t.size() >= 3 && t[2] == 'T') ScreenLine(file, l);
      break;
    case 'Q': QuestionLine(c, i); break;
    default: break;
  }
}

}  // namespace lint
}  // namespace quill::authoring
