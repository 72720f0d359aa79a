// The text renderer and its inline markup, the colour state, the argument
// readers shared by every command handler, and the "#C", "#R" and "#T"
// commands.
//
// The renderer walks CurrentLine by index and empties it at the end, which
// reads the same as taking one character at a time from the front without
// moving the rest of the line for each one; runs of plain characters go to
// the toolkit in one write when no typing effect is on.
#include "present/text.h"

#include <algorithm>

#include "toolkit/text.h"

namespace quill {
namespace {

constexpr uint8_t kBarChar = '|';
constexpr uint8_t kCodeChar = '~';
constexpr size_t kMaxHyperwordLength = 30;

// Writes `text` at the cursor in the cursor writing colours, as one
// character at a time would: a run wraps from a row's end to the next row,
// and past the last cell of the screen each further character overwrites
// that cell (the cursor stays on it). All of a run up to the last cell goes
// in one call; only what lies beyond goes a character at a time.
void WriteAtCursor(Toolkit& tk, std::string_view text) {
  const int64_t size = static_cast<int64_t>(text.size());
  const int64_t col = tk.CursorColumn();
  const int64_t pos = (tk.CursorRow() - 1) * int64_t{kScreenCols} + (col - 1);
  const int64_t room = kScreenCells - pos;  // cells from the cursor to the end, both included
  if ((col >= 1 && col + size - 1 <= kScreenCols) || size <= room) {
    tk.PutTextAtCursor(text);
    return;
  }
  size_t done = 0;
  if (room > 1) {
    done = static_cast<size_t>(room - 1);
    tk.PutTextAtCursor(text.substr(0, done));
  }
  for (size_t i = done; i < text.size(); ++i) tk.PutTextAtCursor(text.substr(i, 1));
}

// The hyperword whose opening bar stands just before `pos`; `pos` ends
// behind its closing bar (or at the end of the line when there is none).
void MarkHyperwordAt(LessonState& s, size_t& pos) {
  const std::string& line = s.CurrentLine;
  // A bar at the very end of a line opens nothing: no word, no entry.
  if (pos >= line.size()) return;

  if (s.HyperwordCount < kMaxHyperwords) ++s.HyperwordCount;
  Hyperword& entry = s.HyperwordTable[s.HyperwordCount];
  entry.col = static_cast<int16_t>(s.tk.CursorColumn());
  entry.row = static_cast<int16_t>(s.tk.CursorRow());

  const uint8_t savedFg = s.TextColour;
  const uint8_t savedBg = s.BackColour;
  s.tk.SetCursorWriteColours(0, 7);

  // The first character after the opening bar always belongs to the word,
  // even a bar; a word with no closing bar runs to the end of the line.
  size_t end = line.find(static_cast<char>(kBarChar), pos + 1);
  if (end == std::string::npos) end = line.size();
  const std::string_view word(line.data() + pos, end - pos);
  WriteAtCursor(s.tk, word);
  entry.word.assign(word.substr(0, kMaxHyperwordLength));

  pos = end < line.size() ? end + 1 : end;
  SetColours(s, savedFg, savedBg);
}

// The code letter at `pos`, just behind a "~".
void ApplyMarkupCodeAt(LessonState& s, size_t& pos) {
  const std::string& line = s.CurrentLine;
  if (pos >= line.size()) {
    // A "~" that ends the line is written as it stands.
    TypeChar(s, kCodeChar);
    return;
  }
  const char code = line[pos++];
  switch (code) {
    case 'K': s.ClickTyping = true; return;
    case 'k': s.ClickTyping = false; return;
    case 'S': s.SlowTyping = true; return;
    case 's': s.SlowTyping = false; return;
    case '~': TypeChar(s, kCodeChar); return;
    default: break;
  }

  static constexpr std::string_view kColourLetters = "ZBGCRMYW";
  const size_t upper = kColourLetters.find(code);
  const size_t lower = code >= 'a' && code <= 'z'
                           ? kColourLetters.find(static_cast<char>(code - 'a' + 'A'))
                           : std::string_view::npos;
  if (upper != std::string_view::npos) {
    s.TextColour = static_cast<uint8_t>(upper);
  } else if (lower != std::string_view::npos) {
    s.BackColour = static_cast<uint8_t>(lower);
  } else if (code == 'I') {
    s.TextColour = static_cast<uint8_t>(s.TextColour + 8);
  } else if (code == 'F') {
    s.TextColour = static_cast<uint8_t>(s.TextColour + 128);
  } else if (code == 'N') {
    s.TextColour = s.NormalColours.fg;
    s.BackColour = s.NormalColours.bg;
  } else if (code == 'H') {
    s.TextColour = s.HighlightColours.fg;
    s.BackColour = s.HighlightColours.bg;
  }
  // Unknown codes change nothing, but the pair is applied all the same.
  SetColours(s, s.TextColour, s.BackColour);
}

// Removes the text up to and including the first comma, if there is one, and
// gives the text before it; with no comma gives "" and removes nothing.
std::string_view TextBeforeComma(const std::string& line, size_t& cut) {
  const size_t comma = line.find(',');
  if (comma == std::string::npos) {
    cut = 0;
    return {};
  }
  cut = comma + 1;
  return std::string_view(line).substr(0, comma);
}

}  // namespace

void SetColours(LessonState& s, uint8_t fg, uint8_t bg) {
  s.TextColour = fg;
  s.BackColour = bg;
  s.tk.SetMessageColours(fg, bg);
}

void TypeChar(LessonState& s, uint8_t c) {
  Toolkit& tk = s.tk;
  tk.SetCursorWriteColours(s.TextColour, s.BackColour);
  const char ch = static_cast<char>(c);
  tk.PutTextAtCursor(std::string_view(&ch, 1));
  if (s.ClickTyping) {
    tk.Sound(100);
    tk.Delay(1);
    tk.NoSound();
    tk.Delay(30);
  } else if (s.SlowTyping) {
    tk.Delay(100);
  }
}

void MarkHyperword(LessonState& s) {
  size_t pos = 0;
  MarkHyperwordAt(s, pos);
  s.CurrentLine.erase(0, pos);
}

void ApplyMarkupCode(LessonState& s) {
  size_t pos = 0;
  ApplyMarkupCodeAt(s, pos);
  s.CurrentLine.erase(0, pos);
}

void RenderTextLine(LessonState& s) {
  const std::string& line = s.CurrentLine;
  size_t pos = 0;
  while (pos < line.size()) {
    const uint8_t c = static_cast<uint8_t>(line[pos]);
    if (c == kBarChar) {
      ++pos;
      MarkHyperwordAt(s, pos);
    } else if (c == kCodeChar) {
      ++pos;
      ApplyMarkupCodeAt(s, pos);
    } else if (s.ClickTyping || s.SlowTyping) {
      TypeChar(s, c);
      ++pos;
    } else {
      size_t end = pos + 1;
      while (end < line.size() && line[end] != static_cast<char>(kBarChar) &&
             line[end] != static_cast<char>(kCodeChar))
        ++end;
      s.tk.SetCursorWriteColours(s.TextColour, s.BackColour);
      WriteAtCursor(s.tk, std::string_view(line.data() + pos, end - pos));
      pos = end;
    }
  }
  s.CurrentLine.clear();
  ++s.CursorY;
  s.tk.MoveCursor(s.CursorX, s.CursorY);
}

void ReadColourPair(LessonState& s, uint8_t defaultFg, uint8_t defaultBg) {
  if (!s.CurrentLine.empty()) {
    ReadNumberPair(s);
    SetColours(s, s.PairFirst, s.PairSecond);
  } else {
    SetColours(s, defaultFg, defaultBg);
  }
}

namespace {

// Takes a number from the front of `line`: the text before the first comma,
// and the comma with it; with no comma the whole line, leaving it empty.
uint8_t TakeLastNumber(std::string& line) {
  size_t cut = 0;
  const std::string_view text = TextBeforeComma(line, cut);
  if (cut == 0) {
    const uint8_t n = NumberByte(line);
    line.clear();
    return n;
  }
  const uint8_t n = NumberByte(text);
  line.erase(0, cut);
  return n;
}

}  // namespace

// The first number ends at a comma only: with none it reads as 0 and the
// whole line is left for the second.
void ReadNumberPair(LessonState& s) {
  size_t cut = 0;
  s.PairFirst = NumberByte(TextBeforeComma(s.CurrentLine, cut));
  s.CurrentLine.erase(0, cut);
  s.PairSecond = TakeLastNumber(s.CurrentLine);
}

void ReadNumber(LessonState& s) { s.SingleNumber = TakeLastNumber(s.CurrentLine); }

uint8_t VisibleLength(const LessonState& s) {
  const auto codes = std::count(s.CurrentLine.begin(), s.CurrentLine.end(), '~');
  return static_cast<uint8_t>(s.CurrentLine.size() - 2 * static_cast<size_t>(codes));
}

void CentreLine(LessonState& s, uint8_t width) {
  std::string& line = s.CurrentLine;
  uint8_t v = VisibleLength(s);
  if (v > width) {
    if (line.size() > width) line.resize(width);
    v = width;
  }
  int d = width - v;
  auto pushFront = [&line] {
    if (line.size() < kMaxLineLength) line.insert(line.begin(), ' ');
  };
  auto pushBack = [&line] {
    if (line.size() < kMaxLineLength) line.push_back(' ');
  };
  if (d % 2 == 1) {
    pushFront();
    --d;
  }
  for (int i = 0; i < d / 2; ++i) {
    pushBack();
    pushFront();
  }
}

void ShowTitleBar(LessonState& s) {
  const uint8_t savedFg = s.TextColour;
  const uint8_t savedBg = s.BackColour;
  uint8_t titleFg = 15;
  uint8_t titleBg = 4;
  if (s.CurrentLine.find(',') != std::string::npos) {
    ReadColourPair(s, 15, 4);
    titleFg = s.TextColour;
    titleBg = s.BackColour;
  }
  s.tk.DrawFilledBox(1, 1, kScreenCols, 3, 15, 0, 2);
  if (s.CurrentLine.empty()) {
    s.CurrentLine = s.TitleText;
  } else {
    s.TitleText = s.CurrentLine;
  }
  CentreLine(s, 78);
  // The title is written as it stands: "~" codes are not interpreted here.
  s.tk.PutText(2, 2, titleFg, titleBg, s.CurrentLine);
  s.CurrentLine.clear();
  SetColours(s, savedFg, savedBg);
  s.CursorX = 1;
  s.CursorY = 4;
  s.tk.MoveCursor(s.CursorX, s.CursorY);
}

void PlaceCursor(LessonState& s) {
  std::string& line = s.CurrentLine;
  const size_t r = line.find('R');
  if (r != std::string::npos) {
    // The column is the text before the separator that stands in front of
    // the "R" (normally a comma), so "#C10R5" reads the column from "1".
    const size_t columnLength = r > 0 ? r - 1 : 0;
    s.CursorX = NumberByte(std::string_view(line).substr(0, columnLength));
    s.CursorY = NumberByte(std::string_view(line).substr(r + 1));
  } else {
    s.CursorX = NumberByte(line);
  }
  line.clear();
  s.tk.MoveCursor(s.CursorX, s.CursorY);
}

void PlaceRow(LessonState& s) {
  s.CursorY = NumberByte(s.CurrentLine);
  s.CurrentLine.clear();
  s.tk.MoveCursor(s.CursorX, s.CursorY);
}

}  // namespace quill
