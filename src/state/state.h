// The lesson's shared state: one plain record, passed by reference to every
// handler, so that one process can run many lessons (the tests do).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/lesson_file.h"
#include "files/line_codec.h"
#include "files/page_marks.h"
#include "files/script_language.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"

namespace quill {

struct ColourPair {
  uint8_t fg = 7;
  uint8_t bg = 0;
};

struct Hyperword {
  int16_t col = 0;
  int16_t row = 0;
  std::string word;  // at most 30 characters
};

struct QuestionRecord {
  int32_t qOffset = 0;
  int32_t cOffset = 0;
  uint8_t answerCount = 0;
  std::array<int32_t, kMaxAnswers + 1> answers{};  // entries 1..answerCount
};

constexpr int kMaxHyperwords = 10;
constexpr int kMenuChapters = 9;

// Whether the lesson's host commands ("#U") run: only with the reader's
// consent, asked in a box before a command runs (Ask); every one (All); none
// (None). Ask becomes All when the reader answers "a".
enum class CommandConsent { Ask, All, None };

struct LessonState {
  LessonState(Toolkit& toolkit, std::filesystem::path lessonDir)
      : tk(toolkit), dir(std::move(lessonDir)) {}

  Toolkit& tk;
  std::filesystem::path dir;  // the lesson directory; every lesson file is found here
  LessonFolder folder;        // its listing: find every lesson file through it
  CommandConsent commands = CommandConsent::Ask;  // for this run only
  // Notes for the reader that the lesson's screen cannot carry (why a file
  // counted as missing); main writes them to standard error at the end.
  std::vector<std::string> notes;
  // The reader's choices for this run: the chapter to start at (--chapter,
  // "" for the first), and the seed the shuffles and random pitches are
  // drawn from (--seed; none: the clock, as the lesson was written).
  std::string startChapter;
  std::optional<uint64_t> seed;
  uint64_t seedDraws = 0;

  // Lesson control.
  std::string CurrentLine;  // at most 120 characters
  bool ChapterDone = false;
  std::string FileName;  // at most 255 characters
  bool MenuLoaded = false;
  std::string HelpName = "HELP";
  std::string HyperName = "HYPER";
  std::string ScreensName = "SCREENS";

  // Tutorial files.
  bool CompiledChapter = false;
  ByteFile DataFile;
  TextFile ChapterText;
  std::filesystem::path ChapterPath;  // the open chapter's file
  uint16_t PageCount = 0;
  std::array<int32_t, kMaxPageEntries + 1> PageTable{};  // entries 1..150
  TextPageMarks TextMarks;  // the page marks of the open text chapter
  std::array<QuestionRecord, kMaxQuestion + 1> QuestionTable{};

  // Presentation.
  uint8_t TextColour = 7;
  uint8_t BackColour = 0;
  ColourPair NormalColours{14, 1};
  ColourPair HighlightColours{15, 1};
  uint8_t CursorX = 1;
  uint8_t CursorY = 1;
  bool ClickTyping = false;
  bool SlowTyping = false;
  std::array<Hyperword, kMaxHyperwords + 1> HyperwordTable{};  // entries 1..10
  uint8_t HyperwordCount = 0;
  std::string TitleText;
  uint8_t PairFirst = 0;
  uint8_t PairSecond = 0;
  uint8_t SingleNumber = 0;

  // The chapter menu: read once per lesson by the first "#M".
  std::string MenuTitle;  // at most 40 characters
  uint8_t MenuTitleFg = 0;
  uint8_t MenuTitleBg = 0;
  uint8_t MenuPageBg = 0;
  uint8_t MenuItemCount = 0;
  std::array<std::string, kMenuChapters + 1> ChapterNames{};  // entries 1..9
  int16_t MenuChoice = 1;
  MenuRecord ChapterMenu;

  // Questions. BranchQuestion is the question of the last "#QM,A"; it is
  // kept across chapters.
  uint8_t BranchQuestion = 0;

  // Pauses.
  bool BarDone = false;
  std::string SelectedWord;

  // Quizzes and tests: the twelve comments of the last quiz or test, entries
  // 1..12 of at most 20 characters; the results screen shows a pair of them.
  std::array<std::string, 13> GradeComments{};
};

// A seed for one shuffle or run of random pitches: taken from the clock, or,
// with a fixed seed, the next of a sequence that starts from it.
inline uint64_t RandomSeed(LessonState& s) {
  if (!s.seed) return static_cast<uint64_t>(s.tk.NowMs());
  return *s.seed + 0x9E3779B97F4A7C15ull * ++s.seedDraws;
}

}  // namespace quill
