/*
 * Turns the text of a key script into a list of timed input items, reading it from a file or
 * standard input when asked. LoadKeyScript gathers the bytes and hands them to ParseKeyScript,
 * which runs a new Parser over them. Run cuts the text into numbered lines, and Line picks a
 * branch by the first word and appends items through Push. A wait adds no item: it is held in the
 * parser until the next Push takes it, so the order of lines matters. Problems in the text or in
 * reading it end in a KeyScriptError.
 */
#include "hosts/headless/key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <sstream>

#include "toolkit/cp437.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

struct NamedKey {
  std::string_view name;
  uint8_t code;
};

// F1 to F9 rely on their codes being consecutive from key::F1, so F4 is key::F1 + 3. Names are
// matched through SameWord, so "pgup" finds PgUp.
constexpr std::array<NamedKey, 25> kKeyNames{{
    {"Enter", key::Enter}, {"Esc", key::Esc},   {"Space", key::Space},
    {"Tab", key::Tab},     {"Backspace", key::Backspace},
    {"Up", key::Up},       {"Down", key::Down}, {"Left", key::Left},
    {"Right", key::Right}, {"Home", key::Home}, {"End", key::End},
    {"PgUp", key::PgUp},   {"PgDn", key::PgDn}, {"Ins", key::Ins},
    {"Del", key::Del},     {"F1", key::F1},     {"F2", key::F1 + 1},
    {"F3", key::F1 + 2},   {"F4", key::F1 + 3}, {"F5", key::F1 + 4},
    {"F6", key::F1 + 5},   {"F7", key::F1 + 6}, {"F8", key::F1 + 7},
    {"F9", key::F1 + 8},   {"F10", key::F10},
}};

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters because std::tolower is undefined for negative values, which a plain
           // char holding a UTF-8 byte can have.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits "word rest" at the first blank; rest keeps its inner blanks.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && !IsBlank(s[i])) ++i;
  std::string_view word = s.substr(0, i);
  // With no blank in s, i equals s.size(); substr accepts that and gives an empty rest.
  std::string_view rest = s.substr(i);
  if (!rest.empty()) rest.remove_prefix(1);  // the one separating blank
  return {word, rest};
}

// Names a character in an error message: U+20AC comes out as its number followed by the character
// in quotes. Control characters and 0x7F get the number alone, so they can't upset the terminal
// showing the message.
std::string Describe(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  std::string out = hex;
  if (c >= 0x20 && c != 0x7F) {
    out += " \"";
    AppendUtf8(out, c);
    out += '"';
  }
  return out;
}

// Accepts a plain decimal from 0 to max and nothing else. from_chars skips no blanks and takes no
// plus sign, and the end check refuses leftovers, so "12x" fails. A number too big for int64_t
// sets ec and fails too.
std::optional<int64_t> ParseCount(std::string_view s, int64_t max) {
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < 0 || v > max) return std::nullopt;
  return v;
}

class Parser {
 public:
  // Stays empty until a seed line is met, which keeps "seed 0" distinct from no seed at all. Read
  // it after Run.
  std::optional<uint64_t> seed;

  std::vector<ScriptItem> Run(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // byte-order mark
    int lineNo = 0;
    while (!text.empty()) {
      size_t nl = text.find('\n');
      // On a last line without a newline nl is npos, and substr then takes all that remains, so
      // that line is parsed like the others.
      std::string_view line = text.substr(0, nl);
      text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(line, lineNo);
    }
    // A wait with no item after it would otherwise be lost, so it becomes an End item carrying the
    // total and the line of the first wait in that run.
    if (pendingWait_) {
      ScriptItem end;
      end.kind = ScriptItem::Kind::End;
      end.timed = true;
      end.waitMs = waitMs_;
      end.line = waitLine_;
      items_.push_back(end);
    }
    // Moves the list out, so a Parser serves for one Run.
    return std::move(items_);
  }

 private:
  // Being noreturn, it lets callers dereference an optional straight after the check that calls
  // it.
  [[noreturn]] void Fail(int lineNo, const std::string& what) {
    throw KeyScriptError("key script line " + std::to_string(lineNo) + ": " + what);
  }

  // Gives the held wait to this item alone and clears it. After "wait 100", "type abc" makes a
  // timed item for a, while b and c follow untimed.
  void Push(ScriptItem item, int lineNo) {
    item.line = lineNo;
    if (pendingWait_) {
      item.timed = true;
      item.waitMs = waitMs_;
      pendingWait_ = false;
      waitMs_ = 0;
    }
    items_.push_back(std::move(item));
  }

  void PushKey(uint8_t code, InputSource source, int lineNo, bool rightClick = false) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::Key;
    item.code = code;
    item.source = source;
    item.rightClick = rightClick;
    Push(std::move(item), lineNo);
  }

  // Handles one line, keywords first and bare key names last. Blank lines and # comments add
  // nothing but still count in the line numbers.
  void Line(std::string_view raw, int lineNo) {
    // Every line must be UTF-8, comments included, so a wrongly encoded
    // file is caught rather than half read.
    for (size_t pos = 0; pos < raw.size();) {
      if (!DecodeUtf8(raw, pos)) Fail(lineNo, "not valid UTF-8 text");
    }
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') return;
    auto [word, rest] = SplitWord(line);

    if (SameWord(word, "choose")) {
      // The item after the word, each key of it (or its snap) marked to wait
      // for the lesson's next wait for a choice.
      std::string_view item = Trim(rest);
      if (item.empty()) Fail(lineNo, "\"choose\" needs a key, a mouse item, a click or a snap");
      auto [inner, innerRest] = SplitWord(item);
      (void)innerRest;
      // Refusing a nested choose keeps the recursion below to one level. wait and seed are refused
      // because they push no item that could be marked.
      if (SameWord(inner, "choose") || SameWord(inner, "wait") || SameWord(inner, "seed"))
        Fail(lineNo, "\"choose\" needs a key, a mouse item, a click or a snap, not \"" + std::string(inner) + "\"");
      const size_t first = items_.size();
      // Starts again from raw rather than the trimmed line, so that in "choose type hi " the
      // trailing blank is still typed.
      const std::string_view at = raw.substr(raw.find_first_not_of(" \t"));
      Line(SplitWord(at).second, lineNo);
      // One line can push several items, such as a type line, so all those added since first are
      // marked.
      for (size_t i = first; i < items_.size(); ++i) items_[i].atChoice = true;
      return;
    }
    if (SameWord(word, "seed")) {
      auto n = ParseCount(Trim(rest), std::numeric_limits<int64_t>::max());
      if (!n) Fail(lineNo, "\"seed\" needs a whole number, not \"" + std::string(Trim(rest)) + "\"");
      if (seed) Fail(lineNo, "a second \"seed\" line");
      seed = static_cast<uint64_t>(*n);
      return;
    }

    if (SameWord(word, "type")) {
      // The text is everything after "type " as written, blanks included.
      std::string_view lead = raw.substr(raw.find_first_not_of(" \t"));
      // Only the one blank after the word is dropped: with two blanks before "a", a space and then
      // a are typed.
      std::string_view typed = SplitWord(lead).second;
      if (typed.empty()) Fail(lineNo, "\"type\" needs the text to type");
      for (size_t pos = 0; pos < typed.size();) {
        // The loop at the top has already decoded the whole line, so the optional holds a value
        // here.
        char32_t c = *DecodeUtf8(typed, pos);
        std::optional<uint8_t> code =
            c == U'\t' ? std::optional<uint8_t>(key::Tab) : UnicodeToCp437(c);
        if (!code) Fail(lineNo, "the character " + Describe(c) + " has no code page 437 code");
        PushKey(*code, InputSource::Character, lineNo);
      }
      return;
    }
    rest = Trim(rest);
    if (SameWord(word, "code")) {
      auto n = ParseCount(rest, 255);
      if (!n) Fail(lineNo, "\"code\" needs a KeyCode from 0 to 255, not \"" + std::string(rest) + "\"");
      // The source is Character whatever the number, even for a code that a key name would send as
      // an extended key.
      PushKey(static_cast<uint8_t>(*n), InputSource::Character, lineNo);
      return;
    }
    if (SameWord(word, "wait")) {
      // Each wait and their sum are held to about 34 years of virtual time.
      constexpr int64_t kMaxWait = int64_t{1} << 40;
      auto n = ParseCount(rest, kMaxWait);
      if (!n) Fail(lineNo, "\"wait\" needs a whole number of milliseconds, not \"" + std::string(rest) + "\"");
      // Remembers the first wait of a run; later ones only add to the sum.
      if (!pendingWait_) waitLine_ = lineNo;
      pendingWait_ = true;
      // "wait 500" then "wait 250" gives 750. Both operands are at most kMaxWait, so the sum can't
      // overflow before it is capped.
      waitMs_ = std::min(waitMs_ + *n, kMaxWait);
      return;
    }
    if (SameWord(word, "snap")) {
      ScriptItem item;
      item.kind = ScriptItem::Kind::Snap;
      item.label = std::string(rest);
      Push(std::move(item), lineNo);
      return;
    }
    if (SameWord(word, "mouse")) {
      static constexpr std::array<NamedKey, 4> kMoves{{{"up", key::MouseUp},
                                                       {"down", key::MouseDown},
                                                       {"left", key::MouseLeft},
                                                       {"right", key::MouseRight}}};
      for (const NamedKey& m : kMoves) {
        if (SameWord(rest, m.name)) return PushKey(m.code, InputSource::Mouse, lineNo);
      }
      Fail(lineNo, "\"mouse\" needs up, down, left or right, not \"" + std::string(rest) + "\"");
    }
    if (SameWord(word, "click")) {
      if (SameWord(rest, "left")) return PushKey(key::LeftButton, InputSource::Mouse, lineNo);
      // click left COL ROW: a click on that cell of the screen.
      if (auto [button, at] = SplitWord(rest); SameWord(button, "left")) {
        auto [colText, rowText] = SplitWord(Trim(at));
        // ParseCount checks the upper bounds and the next line the lower ones. A missing row is an
        // empty string, which fails as well, and so does a third number, since it stays in
        // rowText.
        auto col = ParseCount(colText, kScreenCols), row = ParseCount(Trim(rowText), kScreenRows);
        if (!col || !row || *col < 1 || *row < 1)
          Fail(lineNo, "\"click left\" takes a column from 1 to 80 and a row from 1 to 25, not \"" +
                           std::string(Trim(at)) + "\"");
        PushKey(key::LeftButton, InputSource::Mouse, lineNo);
        // PushKey takes no cell, so the position is filled in on the item it has just appended.
        // The range check above keeps both values within int16_t.
        items_.back().col = static_cast<int16_t>(*col);
        items_.back().row = static_cast<int16_t>(*row);
        return;
      }
      if (SameWord(rest, "right")) return PushKey(key::RightButton, InputSource::Mouse, lineNo, true);
      Fail(lineNo, "\"click\" needs left or right, not \"" + std::string(rest) + "\"");
    }
    // Key names stand alone: "Enter 2" skips the table and is reported as an error.
    if (rest.empty()) {
      for (const NamedKey& k : kKeyNames) {
        // The names below 128 are keys that type a character (Enter,
        // Space ...); the others are extended keys.
        if (SameWord(word, k.name))
          return PushKey(k.code, k.code < 128 ? InputSource::Character : InputSource::Key, lineNo);
      }
    }
    Fail(lineNo, "\"" + std::string(line) +
                     "\" is not a key name, type, code, mouse, click, wait, snap, choose or seed");
  }

  std::vector<ScriptItem> items_;
  bool pendingWait_ = false;
  // Meaningful only while pendingWait_ is set; Push puts it back to zero.
  int64_t waitMs_ = 0;
  int waitLine_ = 0;
};

}  // namespace

// When seed is given it is overwritten even if the script has no seed line, and then becomes
// empty. If parsing throws, it is left untouched.
std::vector<ScriptItem> ParseKeyScript(std::string_view text, std::optional<uint64_t>* seed) {
  Parser parser;
  std::vector<ScriptItem> items = parser.Run(text);
  if (seed) *seed = parser.seed;
  return items;
}

std::vector<ScriptItem> LoadKeyScript(const std::string& path, std::optional<uint64_t>* seed) {
  const bool fromStdin = path == "-";
  const std::string what =
      fromStdin ? std::string("the key script from standard input") : "the key script \"" + path + "\"";
  // Declared to return a vector, though it always throws, so that callers can write "return
  // fail(...)". The error number is passed by value, before building the message can change errno.
  auto fail = [&](const char* verb, int err) -> std::vector<ScriptItem> {
    throw KeyScriptError(std::string("cannot ") + verb + " " + what + ": " + std::strerror(err));
  };
  // A FIFO is a fair source (its writer may come later); a directory is not.
  const int fd = fromStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail("open", errno);
  // Closes the descriptor on every way out, exceptions included, but leaves standard input open
  // because it was not opened here.
  struct Closer {
    int fd;
    bool owned;
    ~Closer() {
      if (owned) ::close(fd);
    }
  } closer{fd, !fromStdin};
  struct stat st {};
  // Opening a directory for reading succeeds, so it has to be caught here. A failing fstat is not
  // an error in itself; the read below decides.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return fail("read", EISDIR);
  std::string text;
  try {
    char buf[65536];
    for (;;) {
      // A pipe may deliver less than a full buffer, so only a result of 0 ends the loop.
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail("read", errno);
      }
      text.append(buf, static_cast<size_t>(n));
    }
    return ParseKeyScript(text, seed);
  } catch (const std::bad_alloc&) {
    throw KeyScriptError("cannot load " + what + ": it is too large for the memory there is");
  }
}

}  // namespace quill
