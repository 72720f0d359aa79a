// The lint of a whole lesson, shared by its files: the reading of each
// chapter line by line and the dispatch of each line to its checks
// (lint.cpp), the checks of text and colours (lint_text.cpp), of the files a
// line names (lint_files.cpp) and of questions (lint_questions.cpp).
#pragma once

#include <algorithm>
#include <bitset>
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
#include "files/script_commands.h"
#include "files/script_language.h"
#include "toolkit/cp437.h"
#include "toolkit/text.h"
#include "authoring/lint.h"

namespace quill::authoring::lint {

namespace fs = std::filesystem;

// The colours that "~N" and "~H" select: the same for every lesson.
inline constexpr int kNormalFg = 14, kNormalBg = 1;
inline constexpr int kHighlightFg = 15, kHighlightBg = 1;

// What lint keeps of a line: what the player keeps, its first 120
// characters, which are all that its commands, labels and text are read
// from. Longer lines are counted and scanned whole as they are read (for
// what compile and the compiled reader see of them), never held whole.
inline constexpr size_t kLineLookedAt = kMaxLineLength;

// The most lines a command takes after it ("#QQ,R,255": 257), and so the
// states of the reading between two dispatched lines.
inline constexpr size_t kReadingStates = 258;

// Lesson text quoted in a message, for a UTF-8 terminal.
inline std::string T(const std::string& cp437) { return Cp437ToUtf8(cp437); }

// A reader's message without the file name it starts with (the finding
// names the file already).
inline std::string WithoutFile(const std::string& message, const std::string& file) {
  if (message.rfind(file + ": ", 0) == 0) return message.substr(file.size() + 2);
  return message;
}

// A word with its outer blanks dropped and its letters in upper case.
inline std::string LooseWord(const std::string& w) {
  const size_t first = w.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return ToUpperText(w.substr(first, w.find_last_not_of(' ') - first + 1));
}

class Linter {
 public:
  explicit Linter(fs::path dir) : dir_(std::move(dir)) {}

  std::vector<Finding> Run();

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
    size_t commas = 0;  // of the kept part, as the player reads a list
    char last = 0;
    // Some reading dispatches it: the one from the chapter's start or one
    // resumed behind a label, a page mark or a table's offset.
    bool reachable = false;

    // Takes in the next `n` bytes of the line.
    void Note(const char* p, size_t n) {
      if (n == 0) return;
      const size_t keep = std::min(n, kLineLookedAt - text.size());
      text.append(p, keep);
      commas += static_cast<size_t>(std::count(p, p + keep, ','));
      if (keep > 0) last = p[keep - 1];
      length += n;
      auto has = [&](uint8_t b) { return std::memchr(p, b, n) != nullptr; };
      lineEndByte = lineEndByte || has(LineEndByte);
      hardSpace = hardSpace || has(HardSpace);
      blank = blank || has(' ');
      if (hashPending) hashThenX = p[0] == 'X';
      hashPending = false;
      if (const void* h = memrchr(p, '#', n)) {
        const size_t at = static_cast<size_t>(static_cast<const char*>(h) - p);
        hashPending = at + 1 == n;
        hashThenX = !hashPending && p[at + 1] == 'X';
      }
    }
    // Takes in `n` zero bytes (a hole of a sparse file) without reading them.
    void NoteZeros(size_t n) {
      if (n == 0) return;
      length += n;
      if (hashPending) hashThenX = false;
      hashPending = false;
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
    // Where a reading may resume: a text chapter's jumps search for labels
    // and page back for page marks, over every line; a compiled one's go
    // to the lines its tables name.
    bool hasBranch = false, hasPageBack = false;
    std::set<size_t> entries;  // compiled: the lines a table's offset names
    // For each number of lines a command still takes, whether some reading
    // is in that state at the next line (0: it dispatches it).
    std::bitset<kReadingStates> reading = 1;
    std::map<std::string, size_t> firstLabel;  // each label line's first index
    std::map<int, size_t> questionLine;        // compiled: the line of each question's @Q offset
    std::optional<size_t> lastWait;     // the last line that waits for the reader
    bool fallsInto = true;               // the reading in order reaches the next line
    std::optional<size_t> jumpAfter;     // the last choice of a branching question

    const Line* At(size_t j) const {
      return j >= first && j - first < window.size() ? &window[j - first] : nullptr;
    }
    // A line `label` at index `from` or later.
    bool HasLabel(const std::string& label, size_t from) const {
      auto it = lastLabel.find(label);
      return it != lastLabel.end() && it->second >= from;
    }
    void NoteLabel(const std::string& text, size_t index) {
      if (!text.empty() && text[0] == '@') {
        lastLabel[text] = index;
        firstLabel.emplace(text, index);
      }
    }
  };

  // The furthest a line looks ahead: a "#QQ" with 255 question lines, its
  // model answer and its keywords.
  static constexpr size_t kLookAhead = 258;

  // A finding at a line of a file (0: the file as a whole), at a column
  // when one is named (1-based; 0: the line as a whole).
  void Add(const std::string& file, size_t line, bool error, const std::string& msg, size_t column = 0);

  static std::string Name(const fs::path& p) { return p.filename().string(); }

  // The chapter file the player runs for `name`: its base name with ".bin",
  // else with ".chp".
  std::optional<fs::path> Locate(const std::string& name);

  // Opens a lesson file to be read through a buffer; its refusal becomes
  // an error finding.
  std::unique_ptr<ByteFile> Open(const fs::path& p);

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

  void LintChapter(const fs::path& path, bool isFirst);

  // A compiled line as the player sees it: a hard space is a blank.
  static std::string Seen(std::string t);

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
        if (i == part.size()) {
          // The rest of a line beyond what is kept is looked at in steps of
          // a buffer, and a hole of a sparse file (zeros, which end no line
          // and hold nothing lint looks for) is stepped over at once.
          if (l.length >= kLineLookedAt) {
            const int64_t at = f_.Position();
            const int64_t data = f_.DataFrom(at);
            if (data > at) {
              l.NoteZeros(static_cast<size_t>(data - at));
              f_.Seek(data);
            }
          }
          continue;
        }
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
  void StaleCompiledForm(const fs::path& bin, ByteFile& data);

  // True when the file holds exactly `bytes`; read through its buffer.
  static bool SameBytes(const Bytes& bytes, ByteFile& f);

  void Feed(Chapter& c, Line l);

  // Whether some reading dispatches the line, and the readings at the next.
  static void FollowReadings(Chapter& c, Line& l, size_t index);

  // A line a text chapter's reading may resume behind: a label that a jump
  // of the chapter may search for, or a page mark when it pages back.
  static bool ResumesBehind(const Chapter& c, const std::string& t);

  // The checks of a dispatched command line (lint_script.cpp).
  void CommandLine(Chapter& c, size_t i);
  void TitleLine(const std::string& file, const Line& l);
  // "~" codes the renderer does not know, a hyperword mark never closed.
  void MarkupCodes(const std::string& file, const Line& l);
  // Text in UTF-8 in a chapter the player reads as code page 437.
  void Utf8Text(const std::string& file, const Line& l);
  // A label or a page mark that the reader sees as text.
  void ShownAsText(Chapter& c, size_t i);
  // Where the reading waits and where it does not go on in order.
  static void NoteReading(Chapter& c, size_t i);
  // A jump back that comes back to itself with no wait between.
  void LoopingJump(const Chapter& c, const Line& l);

  // A "#U" line that some reading dispatches: the command line the player
  // builds, and what the cut to 40 characters drops.
  void HostCommand(const std::string& file, const Line& l);

  // Checks the first line of the window and lets it go.
  void LintFront(Chapter& c);

  void LintLine(Chapter& c, size_t i);
  // A dispatched command line, by its family.
  void CommandFamily(Chapter& c, size_t i);

  // What a text chapter holds that its compiled form cannot keep.
  void CompilableLine(const std::string& file, const Line& l);

  // A "#BN" or "#BO" line that gives its colour pair: the colours its lines
  // start in (foreground modulo 16, background modulo 8, as the player sets
  // them).
  static Colours BoxColours(const std::string& t);

  // Text written in the colour of its own background cannot be seen. The
  // line's colour codes are followed as the renderer follows them, from the
  // colours the line starts in when they are known (carried from the line
  // before, or a box's pair), else from the first code that fixes both
  // ("~N", "~H", or a foreground and a background letter); the first such
  // phrase of a line is named. `colours` ends as the line leaves them.
  void InvisibleText(const std::string& file, const Line& l, Colours& colours);

  void CheckHyperwords(const std::string& file, const Line& l);

  void MenuLine(const std::string& file, const Line& l, bool compiled, bool isFirst);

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
                                      const std::string& kind);

  void QuestionLine(Chapter& c, size_t i);

  // "#QQ,R,n" and "#QQ,B,n": the question lines, the model answer and the
  // keyword list must follow.
  void TypedQuestionLine(const Chapter& c, size_t i);

  static bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

  void ScreenLine(const std::string& file, const Line& l);

  // The help or hypertext file, read and checked once.
  const TopicFileData* Topics(const std::string& file, size_t line, const std::string& kind);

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

}  // namespace quill::authoring::lint
