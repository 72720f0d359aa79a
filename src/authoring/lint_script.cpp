// Lint of what the script's lines say as the player reads them: commands it
// does not know or reads otherwise than written, the lines a command takes,
// titles, markup codes, text in UTF-8, labels and page marks shown as text,
// and jumps back that loop without a wait.
#include "authoring/linter.h"

namespace quill::authoring {
namespace lint {

namespace {

// A number as an author means it: blanks, a sign, digits and nothing else.
bool IsNumberText(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  s.remove_prefix(first);
  if (s[0] == '+' || s[0] == '-') s.remove_prefix(1);
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The argument fields after the sub-letter's comma.
std::vector<std::string> Fields(std::string_view t) {
  std::vector<std::string> out;
  const size_t comma = t.find(',');
  if (comma == std::string_view::npos) return out;
  for (size_t at = comma + 1;;) {
    const size_t next = t.find(',', at);
    out.emplace_back(t.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + 1;
  }
}

// The sub-letters the player knows of a family, for a message.
std::string KnownSubLetters(char family) {
  std::string out;
  for (const ScriptCommand& c : ScriptCommands())
    if (c.family == family && c.sub != 0 && out.find(c.sub) == std::string::npos)
      out += std::string(out.empty() ? "" : ", ") + c.sub;
  return out;
}

// The commands that wait for the reader.
bool Waits(const std::string& t) {
  if (t.size() < 2 || t[0] != '#') return false;
  switch (t[1]) {
    case 'W': return true;
    case 'D': return ParseReal(std::string_view(t).substr(2)) >= 0.2;
    case 'Q': return t.size() > 2 && (t[2] == 'Q' || t[2] == 'T' || (t[2] == 'M' && FollowingLines(t) > 0));
    case 'B': return t.size() > 2 && t[2] == 'O';
    default: return false;
  }
}

bool IsLabel(const std::string& t) { return t.size() >= 2 && t[0] == '@'; }

}  // namespace

void Linter::CommandLine(Chapter& c, size_t i) {
  const std::string& file = c.file;
  const Line& l = *c.At(i);
  const std::string& t = l.text;
  if (t.size() < 2) return;
  const char family = t[1];
  const ScriptCommand* command = FindScriptCommand(t);
  if (!command) {
    if (!ScriptFamilyKnown(family))
      Add(file, l.number, false,
          "\"#" + T(std::string(1, family)) + "\" is no command family the player knows: it ignores the line", 2);
    else
      Add(file, l.number, false,
          "\"#" + T(t.substr(1, 2)) + "\": the family " + family + " has no sub-letter \"" +
              T(t.substr(2, 1)) + "\" (it has " + KnownSubLetters(family) + "): the player ignores the line",
          3);
    return;
  }
  // The sub-letter is the character after the family, and the player drops
  // everything up to and including the first comma.
  if (const size_t comma = t.find(',', 3);
      command->sub != 0 && family != 'N' && t.size() > 3 && t[3] != ',' && comma != std::string::npos) {
    Add(file, l.number, false,
        "no comma right after \"#" + std::string(t.substr(1, 2)) + "\": the player drops \"" +
            T(t.substr(3, comma - 2)) +
            "\" with it and reads the arguments from what follows; write \"#" + t.substr(1, 2) + ",\"",
        4);
  }
  // The lines a command takes are its text, never commands.
  if (const int n = FollowingLines(t); n > 0) {
    for (int k = 1; k <= n; ++k) {
      const Line* taken = c.At(i + static_cast<size_t>(k));
      if (!taken) break;
      if (taken->text.size() >= 2 && taken->text[0] == '#' && taken->text[1] >= 'A' && taken->text[1] <= 'Z') {
        Add(file, l.number, false,
            "the command takes the next " + (n == 1 ? std::string("line") : std::to_string(n) + " lines") +
                " as its own text, so line " + std::to_string(taken->number) + " (\"" + T(taken->text) +
                "\") is not run as a command");
        break;
      }
    }
  }
  const std::vector<std::string> f = Fields(t);
  switch (family) {
    case 'T': TitleLine(file, l); break;
    case 'A':
      if (t[2] == 'C' && (f.size() < 4 || !IsNumberText(f[2]) || !IsNumberText(f[3])))
        Add(file, l.number, false,
            "\"#AC\" reads its colours before the caption: with " +
                (f.size() > 2 ? "\"" + T(f[2]) + "\"" : std::string("nothing")) +
                " where the foreground belongs, the trophy and its caption are drawn black on black (\"#AC,x,y,fg,bg,caption\")");
      break;
    case 'W': {
      for (const char letter : {'N', 'P', 'H'})
        if (std::count(t.begin() + 2, t.end(), letter) > 1) {
          Add(file, l.number, false,
              std::string("the letter ") + letter + " is given twice: each counts, and the bar is another one or none (the page does not stop)");
          break;
        }
      break;
    }
    case 'D':
      if (ParseReal(std::string_view(t).substr(2)) < 0.2)
        Add(file, l.number, false, "\"" + T(t) + "\" waits not at all: a pause of less than 0.2 seconds, or text that is not a number");
      break;
    case 'S':
      if (t[2] == 'K' && f.size() >= 2 && f[0] == "S" && NumberByte(f[1]) == 10)
        Add(file, l.number, false, "slot 10 is the help list's: opening the help empties it; keep screens in slots 1 to 9");
      break;
    case 'Q':
      if (t[2] == 'M') LoopingJump(c, l);
      break;
    default: break;
  }
}

void Linter::TitleLine(const std::string& file, const Line& l) {
  std::string title = l.text.substr(2);
  if (const size_t comma = title.find(','); comma != std::string::npos) {
    // Any comma makes the first two fields the title's colours.
    const std::string first = title.substr(0, comma);
    const size_t second = title.find(',', comma + 1);
    const std::string colour2 = title.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1);
    if (!IsNumberText(first) || !IsNumberText(colour2))
      Add(file, l.number, false,
          "the title has a comma, so its first two fields are read as its colours (\"" + T(first) + "\" and \"" +
              T(colour2) + "\"): give the colours first, as in \"#T15,4,Welcome, friends\"",
          3 + comma);
    title = second == std::string::npos ? std::string() : title.substr(second + 1);
  }
  const size_t codes = static_cast<size_t>(std::count(title.begin(), title.end(), '~'));
  const size_t shown = title.size() - std::min(title.size(), 2 * codes);
  if (shown > 78)
    Add(file, l.number, false,
        "the title has " + std::to_string(shown) + " characters; the title bar shows 78");
}

void Linter::MarkupCodes(const std::string& file, const Line& l) {
  static constexpr std::string_view kCodes = "ZBGCRMYWzbgcrmywIFNHKkSs~";
  const std::string& t = l.text;
  bool namedCode = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '~') {
      if (i + 1 >= t.size()) break;  // a "~" at the end is written
      if (!namedCode && kCodes.find(t[i + 1]) == std::string_view::npos) {
        namedCode = true;
        Add(file, l.number, false,
            "\"~" + T(t.substr(i + 1, 1)) + "\" is no markup code: the player drops both characters (\"~~\" writes a \"~\")",
            i + 1);
      }
      ++i;
    } else if (t[i] == '|') {
      if (i + 1 >= t.size()) break;  // a bar at the end does nothing
      const size_t close = t.find('|', i + 2);
      if (close == std::string::npos) {
        Add(file, l.number, false,
            "the hyperword mark is never closed: the hyperword runs to the end of the line (\"" + T(t.substr(i + 1)) +
                "\")",
            i + 1);
        return;
      }
      i = close;
    }
  }
}

void Linter::Utf8Text(const std::string& file, const Line& l) {
  const std::string& t = l.text;
  for (size_t i = 0; i < t.size(); ++i) {
    const auto b = static_cast<uint8_t>(t[i]);
    // Two bytes only for the Latin letters and signs (U+0080 to U+00FF):
    // other pairs are common in code page 437 frames ("═╗" is CD BB).
    const size_t n = b == 0xC2 || b == 0xC3 ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > t.size()) continue;
    bool sequence = true;
    for (size_t k = 1; k < n; ++k) sequence = sequence && (static_cast<uint8_t>(t[i + k]) & 0xC0) == 0x80;
    if (!sequence) continue;
    const std::string bytes = t.substr(i, n);
    Add(file, l.number, false,
        "\"" + bytes + "\" is written in UTF-8: the player reads code page 437 and shows \"" + T(bytes) +
            "\"; save the chapter in code page 437, or compile it with --utf8",
        i + 1);
    return;
  }
}

void Linter::ShownAsText(Chapter& c, size_t i) {
  const Line& l = *c.At(i);
  const std::string& t = l.text;
  const bool label = IsLabel(t) && (c.hasBranch || c.compiled);
  if (l.consumed) {
    if (l.rendered && (label || IsPageMark(t)))
      Add(c.file, l.number, false,
          "\"" + T(t) + "\" is the text of the command before it and is shown as text" +
              (label ? std::string("; a jump still finds it") : std::string(", not counted as a page mark")));
    return;
  }
  if (!label || !c.fallsInto) return;
  const Line* next = c.At(i + 1);
  const bool wiped = next && !next->consumed &&
                     (StartsWith(next->text, "#EW") || StartsWith(next->text, "#EF") || StartsWith(next->text, "#GT"));
  if (!wiped)
    Add(c.file, l.number, false,
        "the label \"" + T(t) + "\" is read in order here and shown as text: put it just before \"#EW\" or \"#EF\", which wipe it");
}

void Linter::NoteReading(Chapter& c, size_t i) {
  const Line& l = *c.At(i);
  const std::string& t = l.text;
  if (!l.consumed) {
    if (Waits(t)) c.lastWait = i;
    // A jump lands behind a label; the reading does not go on in order
    // from the end of the chapter, a jump, or a branching question's choices.
    if (IsLabel(t)) c.fallsInto = true;
    if (IsEndCommand(t) || (c.compiled && l.ReaderEnds())) c.fallsInto = false;
    if (auto b = ParseBranchCommand(t)) {
      if (b->action == 'L' || b->action == 'C') c.fallsInto = false;
      if (b->action == 'A' && FollowingLines(t) > 0) c.jumpAfter = i + static_cast<size_t>(FollowingLines(t));
    }
  }
  if (c.jumpAfter == i) c.fallsInto = false;
}

void Linter::LoopingJump(const Chapter& c, const Line& l) {
  auto b = ParseBranchCommand(l.text);
  if (!b || b->action != 'L') return;
  // The jump back goes to the first label from the top (a compiled chapter:
  // to its question's offset).
  std::optional<size_t> target;
  std::string label;
  if (c.compiled) {
    if (!c.governing) return;
    label = "@Q" + std::to_string(*c.governing);
    if (auto it = c.questionLine.find(*c.governing); it != c.questionLine.end()) target = it->second;
  } else {
    label = "@Q" + b->rest;
    if (auto it = c.firstLabel.find(label); it != c.firstLabel.end()) target = it->second + 1;
  }
  const size_t here = l.number - 1;
  if (!target || *target > here) return;
  if (c.lastWait && *c.lastWait >= *target) return;
  Add(c.file, l.number, false,
      "the jump back to " + T(label) + " (line " + std::to_string(*target) +
          ") comes back here with nothing between that waits for the reader: the chapter loops for ever");
}

}  // namespace lint
}  // namespace quill::authoring
