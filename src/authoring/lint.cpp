#include "authoring/lint.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "authoring/binary.h"
#include "authoring/chapter.h"
#include "authoring/errors.h"
#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "files/screen_library.h"
#include "authoring/script.h"
#include "files/topic_file.h"
#include "files/lesson_file.h"
#include "files/line_codec.h"
#include "files/paths.h"
#include "files/script_language.h"
#include "toolkit/cp437.h"
#include "toolkit/text.h"

namespace quill::authoring {

namespace fs = std::filesystem;

std::string FormatFinding(const Finding& f) {
  std::string s = f.file;
  if (f.line > 0) s += ":" + std::to_string(f.line);
  return s + ": " + (f.error ? "error: " : "warning: ") + f.message;
}

namespace {

// The colours that "~N" and "~H" select: the same for every lesson.
constexpr int kNormalFg = 14, kNormalBg = 1;
constexpr int kHighlightFg = 15, kHighlightBg = 1;

// What lint keeps of a line: its start (the player keeps far less). Longer
// lines are counted and scanned whole as they are read, never held whole.
constexpr size_t kLineLookedAt = 4096;

// Lesson text quoted in a message, for a UTF-8 terminal.
std::string T(const std::string& cp437) { return Cp437ToUtf8(cp437); }

// A reader's message without the file name it starts with (the finding
// names the file already).
std::string WithoutFile(const std::string& message, const std::string& file) {
  if (message.rfind(file + ": ", 0) == 0) return message.substr(file.size() + 2);
  return message;
}

// A word with its outer blanks dropped and its letters in upper case.
std::string LooseWord(const std::string& w) {
  const size_t first = w.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return ToUpperText(w.substr(first, w.find_last_not_of(' ') - first + 1));
}

class Linter {
 public:
  explicit Linter(fs::path dir) : dir_(std::move(dir)) {}

  std::vector<Finding> Run() {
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

 private:
  // The text colours as far as the lint can tell them.
  struct Colours {
    std::optional<int> fg, bg;
  };

  // A line of a chapter as lint keeps it: its start, and what it needs to
  // know of the whole line, so that no line, however long, is held whole.
  struct Line {
    std::string text;  // its first kLineLookedAt characters
    size_t length = 0;
    size_t number = 0;
    bool consumed = false;
    bool rendered = false;
    BlockKind block = BlockKind::None;
    Bytes blockBytes;  // a compiled chapter's block behind the line
    // Of the whole line: the bytes compile refuses, a blank, the compiled
    // reader's end of chapter, and the commas and last byte of a list.
    bool lineEndByte = false, hardSpace = false, blank = false;
    bool hashPending = false, hashThenX = false;
    size_t commas = 0;
    char last = 0;

    // Takes in the next `n` bytes of the line.
    void Note(const char* p, size_t n) {
      if (n == 0) return;
      if (text.size() < kLineLookedAt) text.append(p, std::min(n, kLineLookedAt - text.size()));
      length += n;
      auto has = [&](uint8_t b) { return std::memchr(p, b, n) != nullptr; };
      lineEndByte = lineEndByte || has(LineEndByte);
      hardSpace = hardSpace || has(HardSpace);
      blank = blank || has(' ');
      commas += static_cast<size_t>(std::count(p, p + n, ','));
      if (hashPending) hashThenX = p[0] == 'X';
      hashPending = false;
      if (const void* h = memrchr(p, '#', n)) {
        const size_t at = static_cast<size_t>(static_cast<const char*>(h) - p);
        hashPending = at + 1 == n;
        hashThenX = !hashPending && p[at + 1] == 'X';
      }
      last = p[n - 1];
    }
    // As CompiledReaderEnds on the whole line.
    bool ReaderEnds() const { return !hardSpace && hashThenX; }
  };

  // The lines of one chapter as they stream by: each is checked once the
  // lines it may look ahead at have been read (a question's choices, a
  // typed question's lines), and the labels are known from a first pass.
  struct Chapter {
    std::string file;
    bool compiled = false;
    bool isFirst = false;
    std::map<std::string, size_t> lastLabel;  // each label line's last index
    std::deque<Line> window;
    size_t first = 0;  // the index of window.front()
    std::map<int, size_t> asked;
    std::optional<int> governing;
    Colours colours;       // as far as the lines so far fix them
    bool boxOpen = false;  // the lines that follow are a box's, in its pair

    const Line* At(size_t j) const {
      return j >= first && j - first < window.size() ? &window[j - first] : nullptr;
    }
    // A line `label` at index `from` or later.
    bool HasLabel(const std::string& label, size_t from) const {
      auto it = lastLabel.find(label);
      return it != lastLabel.end() && it->second >= from;
    }
    void NoteLabel(const std::string& text, size_t index) {
      if (!text.empty() && text[0] == '@') lastLabel[text] = index;
    }
  };

  // The furthest a line looks ahead: a "#QQ" with 255 question lines, its
  // model answer and its keywords.
  static constexpr size_t kLookAhead = 258;

  void Add(const std::string& file, size_t line, bool error, const std::string& msg) {
    findings_.push_back({file, line, error, msg});
  }

  static std::string Name(const fs::path& p) { return p.filename().string(); }

  // The chapter file the player runs for `name`: its base name with ".bin",
  // else with ".chp".
  std::optional<fs::path> Locate(const std::string& name) {
    std::string base = FileBaseName(name);
    if (auto p = FindLessonFile(dir_, base + ".bin")) return p;
    return FindLessonFile(dir_, base + ".chp");
  }

  // Opens a lesson file to be read through a buffer; its refusal becomes
  // an error finding.
  std::unique_ptr<ByteFile> Open(const fs::path& p) {
    auto f = std::make_unique<ByteFile>();
    try {
      OpenInputFile(p, *f);
      return f;
    } catch (const AuthoringError& e) {
      Add(Name(p), 0, true, WithoutFile(e.what(), DisplayName(p)));
      return nullptr;
    }
  }

  // Runs a reader; its refusal becomes an error finding.
  template <class F>
  bool Check(const std::string& file, size_t line, F&& f) {
    try {
      Friendly(f);
      return true;
    } catch (const AuthoringError& e) {
      Add(file, line, true, WithoutFile(e.what(), file));
      return false;
    }
  }

  void LintChapter(const fs::path& path, bool isFirst) {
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

  // A compiled line as the player sees it: a hard space is a blank.
  static std::string Seen(std::string t) {
    std::replace(t.begin(), t.end(), static_cast<char>(HardSpace), ' ');
    return t;
  }

  // The lines of a text chapter from its start, as the player's text reader
  // takes them: CR LF, LF or CR end a line, a byte 26 ends the text, a final
  // line end starts no further line.
  class TextLines {
   public:
    explicit TextLines(ByteFile& f) : f_(f) { f_.Seek(0); }
    bool Next(Line& l) {
      std::span<const uint8_t> part = f_.Peek();
      if (part.empty() || part[0] == kEndOfText) return false;
      l = Line{};
      for (;;) {
        part = f_.Peek();
        if (part.empty()) return true;
        size_t i = 0;
        while (i < part.size() && part[i] != '\r' && part[i] != '\n' && part[i] != kEndOfText) ++i;
        l.Note(reinterpret_cast<const char*>(part.data()), i);
        f_.Advance(i);
        if (i == part.size()) continue;
        const uint8_t end = part[i];
        if (end == kEndOfText) return true;
        f_.Advance(1);
        if (end == '\r') {
          part = f_.Peek();
          if (!part.empty() && part[0] == '\n') f_.Advance(1);
        }
        return true;
      }
    }

   private:
    ByteFile& f_;
  };

  // A compiled chapter beside its text form is what the player runs: say
  // when it is not what the text compiles to now. Compiling holds the text
  // and its compiled form whole, so a text form beyond kMaxCompared bytes is
  // not compiled; the compiled one is compared as it is read.
  static constexpr int64_t kMaxCompared = 16 << 20;
  void StaleCompiledForm(const fs::path& bin, ByteFile& data) {
    auto chp = FindLessonFile(dir_, bin.stem().string() + ".chp");
    if (!chp) return;
    auto textFile = Open(*chp);
    if (!textFile) return;
    if (textFile->Size() > kMaxCompared) {
      Add(Name(bin), 0, false,
          "not compared with " + Name(*chp) + ": it is over " + std::to_string(kMaxCompared >> 20) +
              " MB, more than lint compiles (the player runs " + Name(bin) + "): compile it again if it has changed");
      return;
    }
    textFile.reset();
    Bytes text;
    try {
      text = ReadFileBytes(*chp);
    } catch (const AuthoringError& e) {
      Add(Name(*chp), 0, true, WithoutFile(e.what(), DisplayName(*chp)));
      return;
    }
    try {
      if (!SameBytes(CompileChapter(text, Name(*chp), dir_).bytes, data))
        Add(Name(bin), 0, false,
            "not the compiled form of " + Name(*chp) + " as it stands (the player runs " + Name(bin) +
                "): compile it again");
    } catch (const AuthoringError& e) {
      Add(Name(*chp), 0, false, "cannot be compiled (the player runs " + Name(bin) + "): " + e.what());
    }
  }

  // True when the file holds exactly `bytes`; read through its buffer.
  static bool SameBytes(const Bytes& bytes, ByteFile& f) {
    if (f.Size() != static_cast<int64_t>(bytes.size())) return false;
    f.Seek(0);
    size_t at = 0;
    for (std::span<const uint8_t> part = f.Peek(); !part.empty(); part = f.Peek()) {
      if (!std::equal(part.begin(), part.end(), bytes.begin() + static_cast<long>(at))) return false;
      at += part.size();
      f.Advance(part.size());
    }
    return true;
  }

  void Feed(Chapter& c, Line l) {
    c.window.push_back(std::move(l));
    while (c.window.size() > kLookAhead) LintFront(c);
  }

  // Checks the first line of the window and lets it go.
  void LintFront(Chapter& c) {
    LintLine(c, c.first);
    c.window.pop_front();
    ++c.first;
  }

  void LintLine(Chapter& c, size_t i) {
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

  // What a text chapter holds that its compiled form cannot keep.
  void CompilableLine(const std::string& file, const Line& l) {
    const std::string& t = l.text;
    if (l.lineEndByte)
      Add(file, l.number, false, "the character 234 (\xCE\xA9) ends a compiled line: compile refuses it");
    if (l.hardSpace)
      Add(file, l.number, false, "the character 156 (\xC2\xA3) reads as a blank in a compiled chapter: compile refuses it");
    bool textEnds = !l.consumed && IsEndCommand(t);
    if (l.ReaderEnds() && !textEnds && !l.blank)
      Add(file, l.number, false,
          "the compiled form would end the chapter at this line (\"#X\" with no later \"#\") and it has no blank "
          "for a hard space: compile refuses it");
  }

  // A "#BN" or "#BO" line that gives its colour pair: the colours its lines
  // start in (foreground modulo 16, background modulo 8, as the player sets
  // them).
  static Colours BoxColours(const std::string& t) {
    if (t.rfind("#BN,", 0) != 0 && t.rfind("#BO,", 0) != 0) return {};
    std::vector<std::string> args;
    for (size_t at = 4;;) {
      const size_t comma = t.find(',', at);
      args.push_back(t.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    if (args.size() < 10) return {};
    return {NumberByte(args[8]) & 15, NumberByte(args[9]) & 7};
  }

  // Text written in the colour of its own background cannot be seen. The
  // line's colour codes are followed as the renderer follows them, from the
  // colours the line starts in when they are known (carried from the line
  // before, or a box's pair), else from the first code that fixes both
  // ("~N", "~H", or a foreground and a background letter); the first such
  // phrase of a line is named. `colours` ends as the line leaves them.
  void InvisibleText(const std::string& file, const Line& l, Colours& colours) {
    static constexpr std::string_view kColourLetters = "ZBGCRMYW";
    const std::string& t = l.text;
    std::optional<int>& fg = colours.fg;
    std::optional<int>& bg = colours.bg;
    auto hidden = [&] { return fg && bg && (*fg & 15) == (*bg & 7); };
    size_t phraseFrom = std::string::npos;  // the hidden phrase being read
    bool named = false;                     // a line names one phrase
    auto phraseEnd = [&](size_t at) {
      if (phraseFrom == std::string::npos) return;
      const std::string phrase = t.substr(phraseFrom, at - phraseFrom);
      phraseFrom = std::string::npos;
      if (named || phrase.find_first_not_of(' ') == std::string::npos) return;
      named = true;
      Add(file, l.number, false,
          "\"" + T(phrase) + "\" is written in colour " + std::to_string(*fg & 15) + " on background " +
              std::to_string(*bg & 7) + ": it cannot be seen");
    };
    for (size_t i = 0; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '|') {
        // A hyperword is drawn black on grey whatever the colours.
        phraseEnd(i);
        const size_t close = t.find('|', i + 2);
        i = close == std::string::npos ? t.size() : close;
        continue;
      }
      if (c != '~' || i + 1 >= t.size() || t[i + 1] == '~') {
        if (c == '~') ++i;  // "~~" writes one "~"
        if (hidden() && phraseFrom == std::string::npos) phraseFrom = c == '~' ? i - 1 : i;
        continue;
      }
      phraseEnd(i);
      const char code = t[++i];
      const size_t upper = kColourLetters.find(code);
      const size_t lower = code >= 'a' && code <= 'z' ? kColourLetters.find(static_cast<char>(code - 'a' + 'A'))
                                                      : std::string_view::npos;
      if (upper != std::string_view::npos) {
        fg = static_cast<int>(upper);
      } else if (lower != std::string_view::npos) {
        bg = static_cast<int>(lower);
      } else if (code == 'I' && fg) {
        fg = (*fg + 8) & 0xFF;
      } else if (code == 'N') {
        fg = kNormalFg;
        bg = kNormalBg;
      } else if (code == 'H') {
        fg = kHighlightFg;
        bg = kHighlightBg;
      }
    }
    phraseEnd(t.size());
  }

  void CheckHyperwords(const std::string& file, const Line& l) {
    for (const auto& w : HyperwordsOf(l.text)) {
      const TopicFileData* hyp = Topics(file, l.number, "HYP");
      if (!hyp) return;
      // The player's lookup is exact; an entry that differs only in case or
      // in the blanks around it is named, since that is the usual slip.
      bool found = false;
      const std::string* near = nullptr;
      for (const auto& e : hyp->entries) {
        found = found || e.word == w;
        if (!near && LooseWord(e.word) == LooseWord(w)) near = &e.word;
      }
      if (!found)
        Add(file, l.number, true,
            "hyperword \"" + T(w) + "\" has no entry in " + topicNames_["HYP"] +
                (near ? " (the entry \"" + T(*near) + "\" differs in case or blanks: the player's lookup is exact)"
                      : std::string()));
    }
  }

  void MenuLine(const std::string& file, const Line& l, bool compiled, bool isFirst) {
    if (menuSeen_ || !isFirst) {
      Add(file, l.number, true,
          "a second \"#M\": the player shows \"Menu has already been created!\" and ends the chapter");
      return;
    }
    menuSeen_ = true;
    MenuData m;
    if (compiled) {
      if (!Check(file, l.number, [&] {
            BlockReader r(l.blockBytes, file);
            m = ReadMenuBlock(r);
          }))
        return;
    } else {
      auto d = TypedFile(file, l.number, BlockFileName(l.text, BlockKind::Menu), "MNU");
      if (!d) return;
      if (!Check(d->name, 0, [&] { m = d->Read(ReadMenuFile); })) return;
    }
    for (size_t k = 0; k < m.items.size(); ++k) {
      const auto& ch = m.items[k].chapter;
      std::string base = FileBaseName(ch);
      auto p = base.empty() ? std::nullopt : Locate(ch);
      if (!p) {
        Add(file, l.number, true, "menu item " + std::to_string(k + 1) + " (\"" + T(m.items[k].caption) +
                                      "\"): chapter \"" + T(ch) + "\" is missing (" + T(base) + ".bin or " + T(base) + ".chp)");
        continue;
      }
      queue_.push_back({*p, false});
    }
    if (m.frameStyle > 9) Add(file, l.number, false, "menu frame style " + std::to_string(m.frameStyle) + " is not 0 to 9");
  }

  // A typed lesson file, open to be read through its buffer.
  struct TypedInput {
    std::unique_ptr<ByteFile> file;
    std::string name;
    // Reads it from its start with one of the files layer's readers.
    template <typename T>
    T Read(T (*read)(BlockReader&)) {
      return ReadWhole(read, *file, name);
    }
  };

  // A typed file named by a script line: found blind to case and of the
  // right kind, else an error finding.
  std::optional<TypedInput> TypedFile(const std::string& file, size_t line, const std::string& wanted,
                                      const std::string& kind) {
    auto p = FindLessonFile(dir_, wanted);
    if (!p) {
      Add(file, line, true, wanted + " is missing");
      return std::nullopt;
    }
    auto f = Open(*p);
    if (!f) return std::nullopt;
    std::string sig;
    if (!Check(Name(*p), 0, [&] { sig = KindOf(*f); })) return std::nullopt;
    if (sig != kind) {
      Add(file, line, true, Name(*p) + " is not a \"" + kind + "\" file" +
                                (sig.empty() ? std::string(" (it has no kind signature)") : " (it is \"" + sig + "\")"));
      return std::nullopt;
    }
    return TypedInput{std::move(f), Name(*p)};
  }

  void QuestionLine(Chapter& c, size_t i) {
    const std::string& file = c.file;
    const bool compiled = c.compiled;
    std::map<int, size_t>& asked = c.asked;
    std::optional<int>& governing = c.governing;
    const Line& l = *c.At(i);
    if (l.block == BlockKind::Quiz || l.block == BlockKind::Test) {
      bool quiz = l.block == BlockKind::Quiz;
      std::string what = quiz ? "quiz" : "test";
      std::optional<TypedInput> d;
      std::string blockFile = file;
      if (!compiled) {
        d = TypedFile(file, l.number, BlockFileName(l.text, l.block), quiz ? "QIZ" : "TST");
        if (!d) return;
        blockFile = d->name;
      }
      Check(compiled ? file : blockFile, compiled ? l.number : 0, [&] {
        std::optional<BlockReader> inMemory, inFile;
        if (compiled) {
          inMemory.emplace(l.blockBytes, file);
        } else {
          inFile.emplace(*d->file, blockFile);
          inFile->Seek(4);
        }
        BlockReader& r = compiled ? *inMemory : *inFile;
        if (quiz) {
          auto q = ReadQuizBlock(r);
          if (q.marking < 1 || q.marking > 3)
            Add(blockFile, compiled ? l.number : 0, false, "marking mode " + std::to_string(q.marking) + " is not 1, 2 or 3");
        } else {
          auto t = ReadTestBlock(r);
          if (t.questions.empty())
            Add(blockFile, compiled ? l.number : 0, false, "the test has no questions: it cannot be graded");
          if (t.marking < 1 || t.marking > 3)
            Add(blockFile, compiled ? l.number : 0, false, "marking mode " + std::to_string(t.marking) + " is not 1, 2 or 3");
        }
      });
      return;
    }
    if (StartsWith(l.text, "#QQ")) {
      TypedQuestionLine(c, i);
      return;
    }
    if (StartsWith(l.text, "#QT")) {
      auto q = ParseQuizCommand(l.text);
      if (q && q->kind != 'Q' && q->kind != 'T')
        Add(file, l.number, false, std::string("\"#QT\" kind letter '") + q->kind + "' runs nothing (Q or T)");
      return;
    }
    auto b = ParseBranchCommand(l.text);
    if (!b) return;
    auto find = [&](const std::string& label, size_t from) { return c.HasLabel(label, from); };
    if (b->action == 'A') {
      if (b->questionValue < 0 || b->questionValue > kMaxQuestion) {
        Add(file, l.number, true, "question number " + std::to_string(b->questionValue) + " is outside 0 to 9");
        return;
      }
      if (b->choicesValue < 1 || b->choicesValue > kMaxAnswers) {
        Add(file, l.number, true, std::to_string(b->choicesValue) + " choices; a question has 1 to 6");
        return;
      }
      if (asked.count(b->question))
        Add(file, l.number, true, "question number " + std::to_string(b->question) + " is used twice (first at line " +
                                      std::to_string(asked[b->question]) + ")");
      asked[b->question] = l.number;
      governing = b->question;
      for (int k = 1; k <= b->choices; ++k) {
        if (const Line* choice = c.At(i + static_cast<size_t>(k)); choice && choice->length > 70)
          Add(file, choice->number, false, "the choice has " + std::to_string(choice->length) +
                                               " characters; the player shows the first 70");
        std::string label = "@" + std::to_string(k);
        if (!find(label, i + 1 + b->choices))
          Add(file, l.number, true, "no label " + label + " after the choices: choice " + std::to_string(k) +
                                        " jumps nowhere");
      }
      const std::string go = "@C" + std::to_string(b->question);
      if (!find(go, i + 1 + b->choices))
        Add(file, l.number, false, "no label " + go + " after the choices: a \"#QM,C\" of this question ends the chapter");
      return;
    }
    if (b->action != 'L' && b->action != 'C') {
      Add(file, l.number, false, std::string("\"#QM\" action '") + b->action + "' does nothing (A, L or C)");
      return;
    }
    bool back = b->action == 'L';
    std::string label = (back ? "@Q" : "@C") + b->rest;
    if (!compiled && !find(label, back ? 0 : i + 1))
      Add(file, l.number, true, "no label " + label + (back ? " in the chapter" : " after this line") +
                                    ": the jump can never find it");
    if (governing && label != (back ? "@Q" : "@C") + std::to_string(*governing))
      Add(file, l.number, false, "the compiled form jumps to the label of question " + std::to_string(*governing) +
                                     " (the last one asked), not to " + label);
    if (compiled && governing) {
      std::string target = (back ? "@Q" : "@C") + std::to_string(*governing);
      if (!find(target, back ? 0 : i + 1)) Add(file, l.number, true, "no label " + target + ": the jump can never find it");
    }
  }

  // "#QQ,R,n" and "#QQ,B,n": the question lines, the model answer and the
  // keyword list must follow.
  void TypedQuestionLine(const Chapter& c, size_t i) {
    const std::string& file = c.file;
    const Line& l = *c.At(i);
    ArgText a{l.text.substr(3)};
    a.StripThroughComma();
    const char form = a.rest.empty() ? '\0' : a.rest[0];
    if (form != 'R' && form != 'B') {
      Add(file, l.number, false, "\"#QQ\" form letter must be R or B: this asks nothing, and the lines after it are "
                                 "script lines");
      return;
    }
    a.StripThroughComma();
    int n = FieldValue(a.rest) & 0xFF;
    if (n == 0 && !a.rest.empty() && a.rest != "0")
      Add(file, l.number, false, "the line count \"" + T(a.rest) + "\" is not a number: it counts as 0");
    if (form == 'B' && n > 12) {
      Add(file, l.number, false, std::to_string(n) + " question lines; the window shows 12 and reads the 13th as the "
                                 "model answer");
      n = 12;
    }
    const size_t answer = i + static_cast<size_t>(n) + 1;
    const size_t keywords = answer + 1;
    const Line* answerLine = c.At(answer);
    const Line* list = c.At(keywords);
    if (!list) {
      Add(file, l.number, true, "the question needs " + std::to_string(n + 2) +
                                    " lines after it (question, model answer, keywords): the chapter ends first");
      return;
    }
    if (answerLine->length > 38)
      Add(file, answerLine->number, false, "the model answer has " + std::to_string(answerLine->length) +
                                               " characters; the player shows the first 38");
    if (list->length == 0) {
      Add(file, list->number, false, "the keyword list is empty: every answer is wrong");
      return;
    }
    size_t count = list->commas + (list->last == ',' ? 0 : 1);
    if (count > 5)
      Add(file, list->number, false, std::to_string(count) +
                                                   " keywords; the player tests the first 5");
  }

  static bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

  void ScreenLine(const std::string& file, const Line& l) {
    std::string key = l.text.substr(3);
    auto c = key.find(',');
    if (c != std::string::npos) key.erase(0, c + 1);
    key = ToUpperText(key);
    if (!libraryLoaded_) {
      libraryLoaded_ = true;
      std::string wanted = "SCREENS.SCR";
      auto d = TypedFile(file, l.number, wanted, "SCR");
      if (!d) return;
      ScreenLibraryData lib;
      if (Check(d->name, 0, [&] { lib = d->Read(ReadScreenLibrary); })) {
        library_ = lib;
        libraryName_ = d->name;
        for (const auto& s : lib.screens)
          if (ToUpperText(s.name) != s.name)
            Add(libraryName_, 0, false, "screen name \"" + T(s.name) +
                                            "\" has lower-case letters: \"#GT\" keys are upper-cased, so it is never shown");
      }
    }
    if (!library_) return;
    for (const auto& s : library_->screens)
      if (s.name == key) return;
    Add(file, l.number, true, "no screen named \"" + T(key) + "\" in " + libraryName_ +
                                  " (\"That screen is not on file!\")");
  }

  // The help or hypertext file, read and checked once.
  const TopicFileData* Topics(const std::string& file, size_t line, const std::string& kind) {
    if (!topicsTried_.insert(kind).second) return topics_.count(kind) ? &topics_[kind] : nullptr;
    // The player cuts the name to 12 characters.
    const std::string full = std::string(LessonBaseName) + (kind == "HLP" ? ".hlp" : ".hyp");
    const std::string wanted = TopicFileName(LessonBaseName, kind == "HLP" ? 1 : 2);
    if (wanted != full)
      Add(file, line, true, full + " is longer than 12 characters: the player looks for " + wanted);
    topicNames_[kind] = wanted;
    auto d = TypedFile(file, line, wanted, kind);
    if (!d) return nullptr;
    topicNames_[kind] = d->name;
    TopicFileData t;
    if (!Check(d->name, 0, [&] { t = d->Read(ReadTopicFile); })) return nullptr;
    if (t.entries.empty()) Add(d->name, 0, false, "the file has no entries");
    for (const auto& e : t.entries)
      if (e.topic.height > 22 || e.topic.width > 75)
        Add(d->name, 0, false, "the topic of \"" + T(e.word) + "\" (" + std::to_string(e.topic.height) + " x " +
                                     std::to_string(e.topic.width) + ") does not fit the screen (22 x 75): the player cuts its window to the screen");
    topics_[kind] = std::move(t);
    return &topics_[kind];
  }

  fs::path dir_;
  std::vector<Finding> findings_;
  std::deque<std::pair<fs::path, bool>> queue_;
  std::set<FileId> chaptersSeen_;
  bool menuSeen_ = false;
  bool libraryLoaded_ = false;
  std::optional<ScreenLibraryData> library_;
  std::string libraryName_;
  std::set<std::string> topicsTried_;
  std::map<std::string, TopicFileData> topics_;
  std::map<std::string, std::string> topicNames_;
};

}  // namespace

std::vector<Finding> LintLesson(const fs::path& dir) { return Linter(dir).Run(); }

}  // namespace quill::authoring
