// "#QQ": a question answered by typing, in a box beside a small robot (R)
// or in a pop-up window that closes again (B).
#include <algorithm>

#include "state/chapter.h"
#include "present/text.h"
#include "present/timing.h"
#include "quiz/quiz.h"
#include "screens/drawings.h"
#include "toolkit/text.h"

namespace quill {

namespace {

constexpr size_t kAnswerLength = 38;
constexpr size_t kKeywordLength = 30;
constexpr size_t kMaxKeywords = 5;
constexpr int kMaxWindowLines = 12;
constexpr size_t kWindowLineLength = 70;
constexpr int kWindowWaitMs = 10000;

struct TypedQuestion {
  std::string typed;   // the reader's answer, at most 38 characters
  bool isRight = false;
};

// Reads the model answer and the keyword list that follow the question,
// marks the answer and gives the model answer.
std::string MatchKeywords(LessonState& s, TypedQuestion& q) {
  ReadScriptLine(s);
  std::string answerText = s.CurrentLine.substr(0, kAnswerLength);
  ReadScriptLine(s);
  std::string rest = s.CurrentLine;
  std::vector<std::string> keywords;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string word = rest.substr(0, comma).substr(0, kKeywordLength);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    // Only five are held; the others are not tested.
    if (keywords.size() < kMaxKeywords) keywords.push_back(std::move(word));
  }
  const std::string typed = ToLowerText(q.typed);
  q.isRight = std::any_of(keywords.begin(), keywords.end(), [&](const std::string& k) {
    return !k.empty() && typed.find(ToLowerText(k)) != std::string::npos;
  });
  return answerText;
}

// Asks for an answer until one is typed: `prompt` at (col, row), the echo
// behind it in the current colours.
std::string ReadTypedAnswer(LessonState& s, int col, int row, int fg, int bg,
                            std::string_view prompt, int echoCol) {
  Toolkit& tk = s.tk;
  // The cursor shows where the typing goes, and is put back as it was.
  const bool wasVisible = tk.Screen().Cursor().visible;
  tk.ShowCursor();
  std::string typed;
  while (typed.empty()) {
    tk.PutText(col, row, fg, bg, prompt);
    tk.MoveCursor(echoCol, row);
    typed = tk.ReadLineInput(static_cast<int>(kAnswerLength));
  }
  if (!wasVisible) tk.HideCursor();
  return typed;
}

void AskRobotForm(LessonState& s, int n) {
  Toolkit& tk = s.tk;
  tk.ClearArea(1, 4, 80, 25, 11, 0);
  SetColours(s, 14, 0);
  int robotRow = 11;
  for (const std::string& row : SmallRobot()) tk.PutText(16, robotRow++, 14, 0, row);
  tk.DrawBox(31, 12, 75, 21, 15, 0, 1);
  tk.PutText(32, 13, 15, 0, "Question :");
  SetColours(s, 14, 0);
  for (int i = 1; i <= n; ++i) {
    tk.MoveCursor(33, 13 + i);
    ReadScriptLine(s);
    CentreLine(s, 40);
    tk.MessageWrite(s.CurrentLine);  // as it stands: no markup
  }
  SetColours(s, 15, 0);
  const std::string rule(43, '\xC4');
  tk.PutText(32, 17, 15, 0, rule);
  tk.PutText(32, 19, 15, 0, rule);
  TypedQuestion q;
  q.typed = ReadTypedAnswer(s, 33, 18, 15, 0, "A> ", 36);
  const std::string answerText = MatchKeywords(s, q);
  if (q.isRight) {
    tk.PutText(36, 20, 3, 0, "Yes - you're right ! ");
    CheerSound(s);
  } else {
    tk.PutText(36, 20, 3, 0, "Sorry - that's wrong !");
    BuzzSound(s);
  }
  tk.PutText(36, 20, 14, 0, std::string(kAnswerLength, ' '));
  tk.PutText(36, 20, 15, 0, answerText);
}

void AskWindowForm(LessonState& s, int n) {
  Toolkit& tk = s.tk;
  const uint8_t savedFg = s.TextColour;
  const uint8_t savedBg = s.BackColour;
  n = std::min(n, kMaxWindowLines);
  std::vector<std::string> lines;
  int width = 0;
  for (int i = 0; i < n; ++i) {
    ReadScriptLine(s);
    width = std::max(width, static_cast<int>(s.CurrentLine.size()));
    lines.push_back(s.CurrentLine.substr(0, kWindowLineLength));
  }
  // A line longer than 74 characters makes the window wider than the
  // screen; the toolkit clips it.
  const int top = (17 - n) / 2 + 4;
  const int left = (77 - width) / 2;
  const int bottom = top + n + 6;
  const int right = left + width + 3;
  tk.OpenWindow(left, top, right, bottom, 15, 3, 2);
  for (int i = 1; i <= n; ++i) tk.PutText(left + 2, top + 1 + i, 1, 3, lines[i - 1]);
  SetColours(s, 1, 3);
  TypedQuestion q;
  q.typed = ReadTypedAnswer(s, left + 2, top + n + 3, 15, 3, "ANSWER : ", left + 11);
  const std::string answerText = MatchKeywords(s, q);
  const int verdictRow = top + n + 5;
  if (q.isRight) {
    tk.PutText(left + 2, verdictRow, 1, 3, "Yes - you're right ! ");
    CheerSound(s);
  } else {
    tk.PutText(left + 2, verdictRow, 1, 3, "Sorry - you got that wrong !");
    BuzzSound(s);
  }
  const int blanks = std::clamp(right - left - 1, 0, static_cast<int>(kAnswerLength));
  tk.PutText(left + 1, verdictRow, 15, 3, std::string(static_cast<size_t>(blanks), ' '));
  tk.PutText(left + 2, verdictRow, 15, 3, answerText);
  TimedWait(s, kWindowWaitMs);
  tk.CloseWindow();
  SetColours(s, savedFg, savedBg);
}

}  // namespace

void AskTypedQuestion(LessonState& s) {
  const char form = TakeLetter(s);
  const int n = NumberByte(s.CurrentLine);
  if (form == 'R') {
    AskRobotForm(s, n);
  } else if (form == 'B') {
    AskWindowForm(s, n);
  }
  s.CurrentLine.clear();
  SetColours(s, s.NormalColours.fg, s.NormalColours.bg);
}

}  // namespace quill
