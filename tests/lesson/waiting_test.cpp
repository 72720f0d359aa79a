// The console is told what every wait for a choice offers: the pause bar's
// stops in screen order, the menu's items, the list's topics, the quiz's
// markers, the hint window and line input, each with the lit choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "lesson/lesson.h"
#include "lesson/lesson_support.h"
#include "toolkit/toolkit.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

// A headless console that keeps every wait it is told of.
class WaitLog : public HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  void Waiting(const WaitInfo& info) override {
    waits.push_back(info);
    HeadlessConsole::Waiting(info);
  }
  std::vector<WaitInfo> waits;
};

std::vector<WaitInfo> WaitsOf(const fs::path& dir, const std::string& keys) {
  std::ostringstream out;
  HeadlessOptions options;
  options.keysText = keys;
  options.out = &out;
  WaitLog console(options);
  Toolkit tk(console);
  LessonState state(tk, dir);
  try {
    PlayLesson(state);
  } catch (const HeadlessStop&) {
  }
  return console.waits;
}

std::vector<WaitInfo> OfKind(const std::vector<WaitInfo>& waits, WaitKind kind) {
  std::vector<WaitInfo> out;
  std::copy_if(waits.begin(), waits.end(), std::back_inserter(out),
               [kind](const WaitInfo& w) { return w.kind == kind; });
  return out;
}

TEST(Waiting, TheMenuSaysItsItemsAndTheLitOneAsItMoves) {
  const auto waits = WaitsOf(TourCopyWith(TextChapter({"#MTOUR", "#X"})), "Down\nDown\nUp\n");
  const auto menus = OfKind(waits, WaitKind::Menu);  // the items in screen order, row by row
  ASSERT_EQ(menus.size(), 4u);
  ASSERT_EQ(menus[0].choices.size(), 9u);
  EXPECT_EQ(menus[0].choices[0], "Text, colour and titles");
  EXPECT_EQ(menus[0].choices[7], "The end of the tour");
  EXPECT_EQ(menus[0].choices[8], "QUIT");
  std::vector<int> lit;
  for (const auto& m : menus) lit.push_back(m.lit);
  EXPECT_EQ(lit, (std::vector<int>{0, 2, 4, 2}));  // two columns: Down goes a row down
}

TEST(Waiting, ThePauseBarListsTheHyperwordsThenTheButtons) {
  // WORDS.chp as the first chapter: its page has two hyperwords above a
  // bar of HELP, PAGEBACK, CONTINUE and QUIT; Right moves the light from
  // CONTINUE to QUIT, then on to the first word.
  const auto waits = WaitsOf(TourCopyWith(ReadFileBytes(TourFolder() / "WORDS.chp")),
                             "Right\nRight\nEnter\nEsc\n");
  ASSERT_GE(waits.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(waits[i].kind, WaitKind::PauseBar);
    EXPECT_EQ(waits[i].choices,
              (std::vector<std::string>{"hyperword", "glossary", "HELP", "PAGEBACK", "CONTINUE", "QUIT"}));
  }
  EXPECT_EQ(waits[0].lit, 4);
  EXPECT_EQ(waits[1].lit, 5);
  EXPECT_EQ(waits[2].lit, 0);
  // Enter on the word opens its topic, a window to read and close.
  EXPECT_EQ(waits[3].kind, WaitKind::Hint);
}

TEST(Waiting, TheQuizSaysItsMarkersTheHintAndTheTypedAnswer) {
  const auto waits = WaitsOf(TourCopyWith(ReadFileBytes(TourFolder() / "QUIZ.chp")),
                             ReadFileBytes(TourFolder() / "QUIZ.keys"));
  const auto markers = OfKind(waits, WaitKind::Marker);
  ASSERT_FALSE(markers.empty());
  for (const auto& m : markers) {
    EXPECT_FALSE(m.choices.empty());
    EXPECT_GE(m.lit, 0);
    EXPECT_LT(m.lit, static_cast<int>(m.choices.size()));
  }
  const bool hintMarker = std::any_of(markers.begin(), markers.end(), [](const WaitInfo& m) {
    return std::find(m.choices.begin(), m.choices.end(), " HINT ") != m.choices.end();
  });
  EXPECT_TRUE(hintMarker);
  EXPECT_FALSE(OfKind(waits, WaitKind::Hint).empty());
  EXPECT_FALSE(OfKind(waits, WaitKind::Line).empty());
  // The timed waits (the results screen, the window's ten seconds) are waits
  // for any key.
  EXPECT_FALSE(OfKind(waits, WaitKind::Key).empty());
}

}  // namespace
}  // namespace quill::test
