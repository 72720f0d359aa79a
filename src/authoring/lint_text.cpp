// Lint of what a line shows: text the compiled form cannot keep, colours
// that hide it, hyperword marks.
#include "authoring/linter.h"

namespace quill::authoring {
namespace lint {

void Linter::CompilableLine(const std::string& file, const Line& l) {
  const std::string& t = l.text;
  if (l.lineEndByte)
    Add(file, l.number, false, "the character 234 (\xCE\xA9) ends a compiled line: compile refuses it");
  if (l.hardSpace)
    Add(file, l.number, false, "the character 156 (\xC2\xA3) reads as a blank in a compiled chapter: compile refuses it");
  // A line that is itself an end command is meant to end the chapter, so it is no finding. A
  // consumed line is text even if it looks like one.
  bool textEnds = !l.consumed && IsEndCommand(t);
  // One blank anywhere in the line is enough, as a hard space in its place stops the reader from
  // seeing the end: "Press #X" passes, "Press#X" is reported.
  if (l.ReaderEnds() && !textEnds && !l.blank)
    Add(file, l.number, false,
        "the compiled form would end the chapter at this line (\"#X\" with no later \"#\") and it has no blank "
        "for a hard space: compile refuses it");
}

Linter::Colours Linter::BoxColours(const std::string& t) {
  if (t.rfind("#BN,", 0) != 0 && t.rfind("#BO,", 0) != 0) return {};
  std::vector<std::string> args;
  for (size_t at = 4;;) {
    const size_t comma = t.find(',', at);
    // For the last field `comma` is npos, and the huge count makes substr take the rest of the
    // line.
    args.push_back(t.substr(at, comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // The colours are the ninth and tenth fields; with fewer, both stay unknown and no text is
  // judged by them.
  if (args.size() < 10) return {};
  return {NumberByte(args[8]) & 15, NumberByte(args[9]) & 7};
}

void Linter::InvisibleText(const std::string& file, const Line& l, Colours& colours) {
  static constexpr std::string_view kColourLetters = "ZBGCRMYW";
  const std::string& t = l.text;
  std::optional<int>& fg = colours.fg;
  std::optional<int>& bg = colours.bg;
  // Unknown colours hide nothing. Foreground 17 counts as 1 and so vanishes on background 1, while
  // 8 on background 0 stays visible.
  auto hidden = [&] { return fg && bg && (*fg & 15) == (*bg & 7); };
  size_t phraseFrom = std::string::npos;  // the hidden phrase being read
  bool named = false;                     // a line names one phrase
  bool namedBright = false;               // and one "~I" that cannot brighten
  // Must run before a code changes the colours, since the message reads them as they are now. A
  // phrase of blanks alone is dropped without using up the line's one finding.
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
      // Starts two characters on, so the first character of the hyperword is never taken for the
      // closing bar. An unclosed mark runs to the end of the line.
      const size_t close = t.find('|', i + 2);
      i = close == std::string::npos ? t.size() : close;
      continue;
    }
    if (c != '~' || i + 1 >= t.size() || t[i + 1] == '~') {
      if (c == '~') ++i;  // "~~" writes one "~"
      // After "~~" the index already stands on the second "~", so the phrase is taken to begin one
      // earlier.
      if (hidden() && phraseFrom == std::string::npos) phraseFrom = c == '~' ? i - 1 : i;
      continue;
    }
    phraseEnd(i);
    const char code = t[++i];
    // The position in the string is the colour number: 'Z' is 0, 'B' is 1, 'W' is 7. Capitals set
    // the foreground, small letters the background.
    const size_t upper = kColourLetters.find(code);
    const size_t lower = code >= 'a' && code <= 'z' ? kColourLetters.find(static_cast<char>(code - 'a' + 'A'))
                                                    : std::string_view::npos;
    if (upper != std::string_view::npos) {
      fg = static_cast<int>(upper);
    } else if (lower != std::string_view::npos) {
      bg = static_cast<int>(lower);
    } else if (code == 'I' && fg) {
      // Foreground 14 becomes 22, which is shown as 22 & 15 = 6, darker instead of brighter. From
      // 0 to 7 the sum stays within 15.
      if ((*fg & 0x7F) >= 8 && !namedBright) {
        namedBright = true;
        Add(file, l.number, false,
            "\"~I\" on colour " + std::to_string(*fg & 0x7F) + " gives " + std::to_string((*fg & 0x7F) + 8) +
                ", shown as colour " + std::to_string((*fg + 8) & 15) +
                ": it brightens only the colours 0 to 7; set one first (\"~W~I\" is white)",
            i);
      }
      fg = (*fg + 8) & 0xFF;
    } else if (code == 'N') {
      fg = kNormalFg;
      bg = kNormalBg;
    } else if (code == 'H') {
      fg = kHighlightFg;
      bg = kHighlightBg;
    }
  }
  // Closes a phrase that runs to the end of the line; the colours themselves stay in `colours` for
  // the caller.
  phraseEnd(t.size());
}

void Linter::CheckHyperwords(const std::string& file, const Line& l) {
  for (const auto& w : HyperwordsOf(l.text)) {
    // Asked for inside the loop, so a line without hyperwords never causes the file to be looked
    // for. When it is unusable, Topics has reported that once and the words go unchecked.
    const TopicFileData* hyp = Topics(file, l.number, "HYP");
    if (!hyp) return;
    // The player's lookup is exact; an entry that differs only in case or
    // in the blanks around it is named, since that is the usual slip.
    bool found = false;
    const std::string* near = nullptr;
    for (const auto& e : hyp->entries) {
      found = found || e.word == w;
      // Keeps the first loose match only, and it is used just when no exact entry turns up. The
      // pointer refers into the stored topic data, not to a copy.
      if (!near && LooseWord(e.word) == LooseWord(w)) near = &e.word;
    }
    if (!found)
      Add(file, l.number, true,
          "hyperword \"" + T(w) + "\" has no entry in " + topicNames_["HYP"] +
              (near ? " (the entry \"" + T(*near) + "\" differs in case or blanks: the player's lookup is exact)"
                    : std::string()));
  }
}

}  // namespace lint
}  // namespace quill::authoring
