// Timed waits, sound effects and host commands: "#D", "#N" and "#U".
#include "present/timing.h"

#include <array>
#include <optional>
#include <random>
#include <string_view>

#include "toolkit/cp437.h"
#include "toolkit/text.h"

namespace quill {

namespace {

constexpr int kWaitStepMs = 100;

void PlayTone(Toolkit& tk, int hz, int ms) {
  tk.Sound(hz);
  tk.Delay(ms);
  tk.NoSound();
}

// Turns a host command's output into screen bytes as it arrives. Output of
// today's programs is UTF-8: each complete sequence becomes its code page 437
// glyph ('?' when the glyph has none). Bytes that are not UTF-8 (a program
// writing code page 437 itself) are shown as they are. A sequence cut between
// two chunks waits for the rest. Tabs become blanks to the next multiple of 8.
class CommandOutputWriter {
 public:
  explicit CommandOutputWriter(Toolkit& tk) : tk_(tk) {}

  void Write(std::string_view chunk) {
    std::string text;
    for (char ch : chunk) {
      auto b = static_cast<unsigned char>(ch);
      if (!pending_.empty()) {
        if ((b & 0xC0) == 0x80) {
          pending_ += ch;
          if (pending_.size() == need_) FinishSequence(text);
          continue;
        }
        text += pending_;  // broken sequence: its bytes as they are
        pending_.clear();
      }
      if (b < 0x80) {
        if (b == '\t') {
          Emit(text);
          int spaces = 8 - (tk_.CursorColumn() - 1) % 8;
          text.assign(static_cast<std::size_t>(spaces), ' ');
          Emit(text);
        } else {
          text += ch;
        }
      } else if ((b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0) {
        need_ = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        pending_ = std::string(1, ch);
      } else {
        text += ch;
      }
    }
    Emit(text);
  }

  // The command has ended: an unfinished sequence is shown as it is.
  void Finish() {
    std::string text;
    text.swap(pending_);
    Emit(text);
  }

 private:
  void FinishSequence(std::string& text) {
    if (std::optional<std::string> converted = Utf8ToCp437(pending_)) {
      text += *converted;
    } else if (IsValidSequence(pending_)) {
      text += '?';  // a character the screen has no glyph for
    } else {
      text += pending_;
    }
    pending_.clear();
  }

  // A complete sequence that is well-formed UTF-8 (not overlong, no
  // surrogate, within Unicode).
  static bool IsValidSequence(std::string_view seq) {
    auto lead = static_cast<unsigned char>(seq[0]);
    char32_t c = seq.size() == 2 ? lead & 0x1F : seq.size() == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < seq.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(seq[k]) & 0x3F);
    char32_t min = seq.size() == 2 ? 0x80 : seq.size() == 3 ? 0x800 : 0x10000;
    return c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
  }

  void Emit(std::string& text) {
    if (text.empty()) return;
    tk_.MessageWrite(text);
    tk_.Flush();
    text.clear();
  }

  Toolkit& tk_;
  std::string pending_;
  std::size_t need_ = 0;
};

}  // namespace

bool RightButtonPressed(LessonState& s) {
  bool pressed = s.tk.RightButtonPresses() >= 1;
  s.tk.ResetMouse();
  return pressed;
}

void TimedWait(LessonState& s, int32_t ms) {
  Toolkit& tk = s.tk;
  tk.ResetMouse();
  tk.Waiting(WaitInfo{WaitKind::Key, {}, -1});
  int32_t counter = 1;
  const int32_t steps = ms / kWaitStepMs;
  while (counter < steps) {
    // The host may sleep through the steps that no input ends; the checks
    // below still come at the end of a step.
    counter += tk.DelaySteps(kWaitStepMs, steps - counter);
    if (tk.MousePresent() && RightButtonPressed(s)) break;
    if (tk.KeyPressed()) {
      tk.WaitKeyOrClick();  // read and thrown away
      break;
    }
  }
  tk.ResetMouse();
}

void CheerSound(LessonState& s) {
  Toolkit& tk = s.tk;
  // Seeded from the console clock at every use (or from --seed), so a run
  // on the virtual clock plays the same pitches every time.
  std::mt19937 gen(static_cast<std::mt19937::result_type>(RandomSeed(s)));
  for (int i = 0; i < 10; ++i) {
    PlayTone(tk, 300 + static_cast<int>(gen() % 200), 80);
    tk.Delay(50);
  }
}

void BuzzSound(LessonState& s) {
  Toolkit& tk = s.tk;
  for (int i = 0; i < 40; ++i) {
    PlayTone(tk, 200, 2);
    tk.Delay(20);
  }
}

void DelayCommand(LessonState& s) {
  s.tk.ClearTypeAhead();
  double seconds = ParseReal(s.CurrentLine);
  s.CurrentLine = FormatReal(seconds * 1000.0, 0);
  TimedWait(s, ParseLong(s.CurrentLine));
}

void SoundCommand(LessonState& s) {
  if (s.CurrentLine.empty()) return;
  char letter = s.CurrentLine[0];
  s.CurrentLine.erase(0, 1);
  switch (letter) {
    case 'E': CheerSound(s); break;
    case 'D': BuzzSound(s); break;
    case 'C': s.tk.AlertTone(); break;
    case 'B': s.tk.MessageWrite("\a"); break;
    default: break;
  }
}

void DosCommand(LessonState& s) {
  s.CurrentLine = HostCommandLine(s.CurrentLine);
  RunDosCommand(s, s.CurrentLine);
}

namespace {

enum class Consent { Run, Skip, RunAll };

// The consent box: white on red, over the middle of the page.
constexpr int kAskX1 = 5, kAskY1 = 7, kAskX2 = 76, kAskY2 = 17;
constexpr int kAskFg = 15, kAskBg = 4, kAskCommandFg = 14;
constexpr std::size_t kAskCommandWidth = 64;
constexpr int kAskCommandRows = 3;
// How long the box is on the screen before a key can answer it: longer than
// a burst of type-ahead (a key typed just behind the one that ended the
// page), short for a person, who needs longer to read the box.
constexpr int64_t kAskSettleMs = 250;

// Asks the reader whether the lesson may run `commandLine`, in a box over the
// page that is taken away again afterwards: the page, the cursor and the
// lesson's colours are as they were. Keys typed before the box showed do
// not answer it.
Consent AskToRun(LessonState& s, const std::string& commandLine) {
  Toolkit& tk = s.tk;
  TextScreen& screen = tk.Screen();
  const std::array<Cell, kScreenCells> page = screen.Cells();
  const CursorState cursor = screen.Cursor();

  tk.DrawFilledBox(kAskX1, kAskY1, kAskX2, kAskY2, kAskFg, kAskBg, 2);
  const std::string_view title = " Run a command? ";
  tk.PutText((kAskX1 + kAskX2 + 1 - static_cast<int>(title.size())) / 2, kAskY1, kAskFg, kAskBg,
             title);
  tk.PutText(kAskX1 + 3, kAskY1 + 2, kAskFg, kAskBg,
             "This lesson wants to run a command on your computer:");
  for (int i = 0; i < kAskCommandRows; ++i) {
    const std::size_t from = i * kAskCommandWidth;
    if (from >= commandLine.size()) break;
    tk.PutText(kAskX1 + 5, kAskY1 + 4 + i, kAskCommandFg, kAskBg,
               std::string_view(commandLine).substr(from, kAskCommandWidth));
  }
  tk.PutText(kAskX1 + 3, kAskY2 - 2, kAskFg, kAskBg,
             "Y  run it      N  skip it      A  run it and every later one");
  tk.HideCursor();

  // The box is on the screen before any key counts, and only keys that come
  // once it has been there a moment answer it: whatever was typed before or
  // just after it showed is dropped.
  tk.Flush();
  const int64_t shownAt = tk.Host().NowMs();
  for (int64_t shown = 0; shown < kAskSettleMs; shown = tk.Host().NowMs() - shownAt)
    tk.Delay(static_cast<int>(kAskSettleMs - shown));
  tk.DiscardTypeAhead();
  tk.Waiting(WaitInfo{WaitKind::Key, {"Y  run it", "N  skip it", "A  run it and every later one"}, -1});
  Consent answer = Consent::Skip;
  for (bool answered = false; !answered;) {
    answered = true;
    switch (tk.WaitKeyOrClick()) {
      case 'y': case 'Y': answer = Consent::Run; break;
      case 'n': case 'N': case key::Esc: answer = Consent::Skip; break;
      case 'a': case 'A': answer = Consent::RunAll; break;
      default: answered = false; break;
    }
  }
  screen.SetAll(page);
  screen.SetCursor(cursor);
  return answer;
}

}  // namespace

void RunDosCommand(LessonState& s, const std::string& commandLine) {
  Toolkit& tk = s.tk;
  tk.Flush();  // the page is on the screen while the command runs
  bool run = s.commands == CommandConsent::All;
  if (s.commands == CommandConsent::Ask) {
    switch (AskToRun(s, commandLine)) {
      case Consent::Run: run = true; break;
      case Consent::RunAll:
        run = true;
        s.commands = CommandConsent::All;
        break;
      case Consent::Skip: break;
    }
    tk.Flush();
  }
  if (!run) {
    tk.Host().CommandSkipped(commandLine);
    return;
  }
  CommandOutputWriter writer(tk);
  tk.Host().RunCommand(commandLine, s.dir.string(),
                       [&writer](std::string_view chunk) { writer.Write(chunk); });
  writer.Finish();
}

}  // namespace quill
