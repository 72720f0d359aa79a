// Timed waits, the sound effects and the "#D", "#N" and "#U" commands, on a
// fake console with a virtual clock.
#include "present/timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_console.h"

namespace quill {
namespace {

// A fake console on which keys and right presses can arrive at given times
// of the virtual clock, and host commands give their output in chunks.
class TimedConsole : public test::FakeConsole {
 public:
  // An entry is delivered at the end of the first Delay that brings the clock to its time or past
  // it, so with 100 ms steps a key set for 1250 turns up at 1300.
  std::vector<std::pair<int64_t, uint8_t>> keysAt;  // (time, KeyCode)
  std::vector<int64_t> rightPressesAt;
  std::vector<std::string> outputChunks;
  std::vector<std::string> workDirs;

  // The base call comes first because Arrive compares against the clock after the step. The other
  // way round, input due within a step would be noticed one step late.
  void Delay(int ms) override {
    FakeConsole::Delay(ms);
    Arrive();
  }
  // Runs nothing: it records the command and its directory, then hands over the chunks one call at
  // a time, so a test can split a character between two calls. With no chunks, the output callback
  // is not called.
  void RunCommand(const std::string& commandLine, const std::string& workDir,
                  const CommandOutput& output) override {
    commands.push_back(commandLine);
    workDirs.push_back(workDir);
    for (const std::string& chunk : outputChunks) output(chunk);
  }

 private:
  // Moves due input into the base console's queue and press counter, erasing it here so that it
  // arrives once. Keys due in the same step arrive in list order, not time order. Since erase
  // returns the next element, the iterator advances only when nothing was removed.
  void Arrive() {
    for (auto it = keysAt.begin(); it != keysAt.end();) {
      if (it->first <= now) {
        keys.push_back(it->second);
        it = keysAt.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = rightPressesAt.begin(); it != rightPressesAt.end();) {
      if (*it <= now) {
        ++rightPresses;
        it = rightPressesAt.erase(it);
      } else {
        ++it;
      }
    }
  }
};

// The member order matters: the toolkit is built on the console and the lesson state on the
// toolkit, and members are constructed in the order declared. The capabilities are set before the
// Init calls, so these run with the mouse and sound settings in place.
struct Lesson {
  TimedConsole console;
  Toolkit tk{console};
  LessonState s{tk, "/tmp/lesson-dir"};
  explicit Lesson(bool mouse = true) {
    console.caps.mouse = mouse;
    console.caps.sound = true;
    tk.InitScreen();
    tk.InitMouse();
    tk.InitWindows();
    tk.InitListWidget();
    s.commands = CommandConsent::All;
  }
  // Counts only delays of exactly 100 ms, the step of a timed wait; delays of other lengths are
  // left out.
  int Steps() const {
    return static_cast<int>(std::count(console.delays.begin(), console.delays.end(), 100));
  }
};

TEST(TimedWait, WaitsMsDiv100MinusOneSteps) {
  // The division drops the remainder: 1099 gives 10 - 1 = 9 steps and 199 gives 1 - 1 = 0. For 0
  // and -500 the formula goes below zero, and the wait ends at once.
  const std::pair<int32_t, int> cases[] = {
      {1000, 9}, {999, 8}, {1099, 9}, {200, 1}, {199, 0}, {100, 0},
      {0, 0},    {-500, 0}, {20000, 199}};
  for (auto [ms, steps] : cases) {
    Lesson l;
    TimedWait(l.s, ms);
    EXPECT_EQ(l.Steps(), steps) << "ms " << ms;
    EXPECT_EQ(l.console.now, steps * 100) << "ms " << ms;
  }
}

// A key already queued does not cut the first step short: the step runs in full, and the key is
// taken after it.
TEST(TimedWait, WaitingKeyEndsItAtTheNextStepAndIsConsumed) {
  Lesson l;
  l.console.keys.push_back('a');
  l.console.keys.push_back('b');
  TimedWait(l.s, 5000);
  EXPECT_EQ(l.console.now, 100);
  ASSERT_EQ(l.console.keys.size(), 1u);  // only the first key is taken
  EXPECT_EQ(l.console.keys.front(), 'b');
}

TEST(TimedWait, KeyDuringTheWaitEndsItAtTheNextStep) {
  Lesson l;
  l.console.keysAt = {{1250, key::Enter}};
  TimedWait(l.s, 5000);
  EXPECT_EQ(l.console.now, 1300);
  EXPECT_TRUE(l.console.keys.empty());
}

TEST(TimedWait, RightPressEndsItLeftClickDoesNot) {
  {
    Lesson l;
    l.console.rightPressesAt = {450};
    TimedWait(l.s, 5000);
    EXPECT_EQ(l.console.now, 500);
    EXPECT_EQ(l.console.rightPresses, 0);  // the mouse is reset afterwards
  }
  {
    Lesson l;
    // Neither mouse code stops the wait, so it runs its full 2000 / 100 - 1 = 19 steps.
    l.console.keysAt = {{300, key::LeftButton}, {600, key::MouseUp}};
    TimedWait(l.s, 2000);
    EXPECT_EQ(l.console.now, 1900);
  }
}

// If the earlier presses still counted, the wait would end at 100 instead of 900.
TEST(TimedWait, PressBeforeTheWaitIsForgotten) {
  Lesson l;
  l.console.rightPresses = 3;
  TimedWait(l.s, 1000);
  EXPECT_EQ(l.console.now, 900);
}

// The tone timeline: (time, hz) for every tone start and stop.
std::vector<std::pair<int64_t, int>> Timeline(const test::FakeConsole& c) {
  std::vector<std::pair<int64_t, int>> out;
  for (const auto& t : c.tones) out.emplace_back(t.t, t.hz);
  return out;
}

TEST(Sounds, CheerIsTenRandomTonesOf80msWith50msGaps) {
  Lesson l;
  l.console.now = 12345;
  CheerSound(l.s);
  auto tl = Timeline(l.console);
  ASSERT_EQ(tl.size(), 20u);
  std::vector<int> pitches;
  for (int i = 0; i < 10; ++i) {
    // Each tone takes 80 + 50 = 130 ms, so tone 3 starts at 12345 + 390 = 12735 and stops at
    // 12815. Even entries of the timeline are starts, odd ones stops.
    int64_t start = 12345 + i * 130;
    EXPECT_EQ(tl[2 * i].first, start) << "tone " << i;
    EXPECT_GE(tl[2 * i].second, 300) << "tone " << i;
    EXPECT_LE(tl[2 * i].second, 499) << "tone " << i;
    EXPECT_EQ(tl[2 * i + 1], std::make_pair(start + 80, 0)) << "tone " << i;
    pitches.push_back(tl[2 * i].second);
  }
  // The gap after the tenth tone is waited out too, which makes the total 10 * 130.
  EXPECT_EQ(l.console.now, 12345 + 1300);
  EXPECT_GT(std::set<int>(pitches.begin(), pitches.end()).size(), 1u);

  // Same clock, same pitches; another clock, other pitches.
  Lesson again;
  // The clock must be set before the call, because the pitches follow from its value.
  again.console.now = 12345;
  CheerSound(again.s);
  EXPECT_EQ(Timeline(again.console), tl);
  Lesson later;
  later.console.now = 777;
  CheerSound(later.s);
  std::vector<int> other;
  for (size_t i = 0; i < later.console.tones.size(); i += 2) other.push_back(later.console.tones[i].hz);
  EXPECT_NE(other, pitches);
}

TEST(Sounds, BuzzIsForty2msTonesOf200HzWith20msGaps) {
  Lesson l;
  BuzzSound(l.s);
  std::vector<std::pair<int64_t, int>> expected;
  for (int i = 0; i < 40; ++i) {
    // The period is 2 + 20 = 22 ms: the last tone starts at 858 and stops at 860, and the final
    // gap ends at 880.
    expected.emplace_back(i * 22, 200);
    expected.emplace_back(i * 22 + 2, 0);
  }
  EXPECT_EQ(Timeline(l.console), expected);
  EXPECT_EQ(l.console.now, 40 * 22);
}

TEST(SoundCommand, SubLetters) {
  struct Case {
    std::string line;
    size_t tones;
    size_t bells;
    std::string rest;
  };
  // The first letter is used up even when it makes no sound, as with "X" and the lower-case "e";
  // what follows it stays in CurrentLine.
  const Case cases[] = {
      {"E", 20, 0, ""},  {"D", 80, 0, ""},   {"C", 3, 0, ""}, {"B", 0, 1, ""},
      {"Bxyz", 0, 1, "xyz"}, {"X", 0, 0, ""}, {"e", 0, 0, ""}, {"", 0, 0, ""}};
  for (const Case& c : cases) {
    Lesson l;
    l.s.CurrentLine = c.line;
    SoundCommand(l.s);
    // The count is a lower bound, which any number meets when zero is expected, so silence gets
    // its own check below.
    EXPECT_GE(l.console.tones.size(), c.tones) << "#N" << c.line;
    if (c.tones == 0) {
      EXPECT_TRUE(l.console.tones.empty()) << "#N" << c.line;
    }
    EXPECT_EQ(l.console.bells.size(), c.bells) << "#N" << c.line;
    EXPECT_EQ(l.s.CurrentLine, c.rest) << "#N" << c.line;
  }
}

TEST(SoundCommand, AlertToneTimeline) {
  Lesson l;
  l.s.CurrentLine = "C";
  SoundCommand(l.s);
  auto tl = Timeline(l.console);
  ASSERT_GE(tl.size(), 3u);
  EXPECT_EQ(tl.front(), std::make_pair(int64_t{0}, 800));
  EXPECT_EQ(tl.back(), std::make_pair(int64_t{250}, 0));
  // The change to 600 Hz is searched for rather than indexed, so extra entries between the first
  // and the last are allowed.
  EXPECT_NE(std::find(tl.begin(), tl.end(), std::make_pair(int64_t{150}, 600)), tl.end());
}

TEST(DelayCommand, Conversions) {
  struct Case {
    std::string arg;
    int steps;
    std::string line;  // CurrentLine afterwards: the milliseconds
  };
  // Seconds become milliseconds, rounded: 1.9999 gives 2000, hence 19 steps. Text that is no
  // number counts as 0. 9999999 gives 9999999000, too large for 32 bits: the line shows it in
  // full, but no step is waited.
  const Case cases[] = {
      {"1", 9, "1000"},     {".5", 4, "500"},   {"0.1", 0, "100"},  {"x", 0, "0"},
      {"-3", 0, "-3000"},   {"2.5", 24, "2500"}, {"0.25", 1, "250"}, {"1.9999", 19, "2000"},
      {"", 0, "0"},         {"5.", 49, "5000"},  {"-.5", 0, "-500"},
      {"9999999", 0, "9999999000"}};
  for (const Case& c : cases) {
    Lesson l;
    l.s.CurrentLine = c.arg;
    DelayCommand(l.s);
    EXPECT_EQ(l.Steps(), c.steps) << "#D" << c.arg;
    EXPECT_EQ(l.s.CurrentLine, c.line) << "#D" << c.arg;
  }
}

TEST(DelayCommand, KeyBeforeIsDiscardedKeyDuringEndsIt) {
  {
    // Unlike a plain TimedWait, which a queued key ends after one step, the command drops the key
    // first and waits all 49 steps.
    Lesson l;
    l.console.keys.push_back('z');
    l.s.CurrentLine = "5";
    DelayCommand(l.s);
    EXPECT_EQ(l.console.now, 4900);
    EXPECT_TRUE(l.console.keys.empty());
  }
  {
    Lesson l;
    l.console.keysAt = {{2010, 'q'}, {3000, 'r'}};
    l.s.CurrentLine = "5";
    DelayCommand(l.s);
    EXPECT_EQ(l.console.now, 2100);
    EXPECT_TRUE(l.console.keys.empty());  // 'q' is not seen by the next prompt
  }
}

TEST(DosCommand, CommandLineBuilding) {
  const std::string p50(50, 'p');
  const std::string q45(45, 'q');
  // The first comma becomes the space between command and arguments, and later commas stay. Each
  // side is cut to 40 characters, so 50 and 45 give 40 + 1 + 40. The space is there even when a
  // side is empty.
  const std::pair<std::string, std::string> cases[] = {
      {"DIR,/W", "DIR /W"},
      {"CHKDSK", "CHKDSK "},
      {"COPY,A.TXT,B.TXT", "COPY A.TXT,B.TXT"},
      {",X", " X"},
      {"", " "},
      {"ECHO, hello ", "ECHO  hello "},
      {p50 + "," + q45, std::string(40, 'p') + " " + std::string(40, 'q')},
      {p50, std::string(40, 'p') + " "}};
  for (const auto& [arg, line] : cases) {
    Lesson l;
    l.s.CurrentLine = arg;
    DosCommand(l.s);
    EXPECT_EQ(l.s.CurrentLine, line) << "#U" << arg;
    ASSERT_EQ(l.console.commands.size(), 1u) << "#U" << arg;
    EXPECT_EQ(l.console.commands[0], line) << "#U" << arg;
    EXPECT_EQ(l.console.workDirs[0], "/tmp/lesson-dir") << "#U" << arg;
  }
}

std::string RowText(const TextScreen& screen, int row, int from, int count) {
  std::string out;
  for (int c = from; c < from + count; ++c) out += static_cast<char>(screen.At(c, row).ch);
  return out;
}

TEST(DosCommand, OutputAppearsAtTheCursorAndStays) {
  Lesson l;
  l.tk.MoveCursor(1, 3);
  // UTF-8 box characters split across chunks, a character with no glyph, and
  // a byte that is not UTF-8 at all.
  l.console.outputChunks = {"ok \xE2\x94", "\x80\xE2\x82\xAC", "\xB0\n", "next\n"};
  // The bytes E2 94 and 80 join across the chunks into one line character, shown as C4; the euro
  // sign has no glyph and becomes "?"; the lone B0 passes through unchanged.
  RunDosCommand(l.s, "ls ");
  const TextScreen& screen = l.tk.Screen();
  EXPECT_EQ(RowText(screen, 3, 1, 6), "ok \xC4?\xB0");
  EXPECT_EQ(RowText(screen, 4, 1, 4), "next");
  EXPECT_EQ(l.tk.CursorRow(), 5);
  EXPECT_EQ(l.tk.CursorColumn(), 1);
}

TEST(DosCommand, OutputBytesBecomeScreenCodes) {
  struct Case {
    std::vector<std::string> chunks;
    std::string shown;
  };
  // The literal before "A" is split because a hex escape would otherwise take the A as another
  // digit.
  const Case cases[] = {
      {{"caf\xC3\xA9"}, "caf\x82"},
      {{"\xE2\x96", "\x88", "x"}, "\xDBx"},     // █ split over chunks
      {{"\xE2\x94" "A"}, "\xE2\x94" "A"},       // broken sequence: bytes as they are
      {{"\xC3"}, "\xC3"},                      // cut off at the end
      {{"\xE4\xB8\xAD!"}, "?!"},               // no glyph
      {{"\xC0\xA0"}, "\xC0\xA0"},               // overlong: not UTF-8
      {{"\xB0\xB1\xB2"}, "\xB0\xB1\xB2"},       // code page 437 output
  };
  for (const Case& c : cases) {
    Lesson l;
    l.console.outputChunks = c.chunks;
    RunDosCommand(l.s, "x ");
    std::string all;
    for (const std::string& ch : c.chunks) all += ch;
    EXPECT_EQ(RowText(l.tk.Screen(), 1, 1, static_cast<int>(c.shown.size())), c.shown)
        << "output " << testing::PrintToString(all);
    // The cursor moves one column per character shown, not per byte: the four bytes of the "?!"
    // case leave it at column 3.
    EXPECT_EQ(l.tk.CursorColumn(), static_cast<int>(c.shown.size()) + 1)
        << "output " << testing::PrintToString(all);
  }
}

TEST(DosCommand, TabsExpandToTheNextStop) {
  Lesson l;
  l.tk.MoveCursor(1, 1);
  l.console.outputChunks = {"ab\tc\t\td\n"};
  RunDosCommand(l.s, "x ");
  // Stops are eight columns apart: "c" lands in column 9, and the two tabs after it lead to 17 and
  // then 25.
  EXPECT_EQ(RowText(l.tk.Screen(), 1, 1, 25), "ab      c               d");
}

TEST(DosCommand, NoOutputLeavesTheScreen) {
  Lesson l;
  l.tk.PutText(1, 1, 7, 0, "page");
  // Plain auto takes a copy, so the later comparison is against the cells as they were before the
  // command.
  auto before = l.tk.Screen().Cells();
  RunDosCommand(l.s, "true ");
  EXPECT_EQ(l.tk.Screen().Cells(), before);
  EXPECT_EQ(l.console.commands, std::vector<std::string>{"true "});
}

}  // namespace
}  // namespace quill
