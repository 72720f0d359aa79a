// The "#W" button bar: layouts, moving the highlight over buttons and
// hyperwords, the choices and what they leave behind, going back a page in
// both chapter forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lesson_harness.h"
#include "support/topic_writer.h"

namespace quill {
namespace {

using test::Chars;
using test::FakeKey;
using test::LessonHarness;
using test::Row;
using test::ScreenDump;
using test::Typed;

constexpr uint8_t kUnlit = MakeAttr(0, 7);
constexpr uint8_t kLit = MakeAttr(15, 4);

const std::string kHelp = "   HELP   ";
const std::string kContinue = " CONTINUE ";
const std::string kPageBack = " PAGEBACK ";
const std::string kQuit = "   QUIT   ";

struct Stop {
  std::string caption;
  int col;
};

// Row 25 of `screen` holds exactly these stops over the dots the test put
// there first, with `lit` (an index into stops) drawn white on red.
void ExpectBar(const TextScreen& screen, const std::vector<Stop>& stops, int lit,
               const std::string& context) {
  std::string expected(80, '.');
  for (const Stop& st : stops) expected.replace(st.col - 1, st.caption.size(), st.caption);
  EXPECT_EQ(Chars(screen, 1, 25, 80), expected) << context;
  for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
    for (int c = stops[i].col; c < stops[i].col + 10; ++c) {
      EXPECT_EQ(screen.At(c, 25).attr, i == lit ? kLit : kUnlit)
          << context << ": stop " << i << " column " << c;
    }
  }
  // Cells outside the captions keep what was there.
  for (int c = 1; c <= 80; ++c) {
    bool inStop = false;
    for (const Stop& st : stops) inStop |= c >= st.col && c < st.col + 10;
    if (!inStop) {
      EXPECT_EQ(screen.At(c, 25).attr, MakeAttr(7, 0)) << context << " column " << c;
    }
  }
}

struct LayoutCase {
  std::string letters;
  std::vector<Stop> stops;
  int lit;  // index of CONTINUE
};

TEST(PauseBar, EveryLayoutShowsItsButtonsWithContinueLit) {
  const std::vector<LayoutCase> cases = {
      {"", {{kContinue, 20}, {kQuit, 45}}, 0},
      {"H", {{kHelp, 10}, {kContinue, 35}, {kQuit, 60}}, 1},
      {"N", {{kContinue, 35}}, 0},
      {"NH", {{kHelp, 20}, {kContinue, 45}}, 1},
      {"P", {{kPageBack, 10}, {kContinue, 35}, {kQuit, 60}}, 1},
      {"PH", {{kHelp, 6}, {kPageBack, 25}, {kContinue, 45}, {kQuit, 65}}, 2},
      {"PN", {{kPageBack, 20}, {kContinue, 45}}, 1},
      {"PNH", {{kHelp, 10}, {kContinue, 35}, {kPageBack, 60}}, 1},
      // Letter order does not matter; repeats count again; other characters
      // (lower case, blanks, commas) are ignored.
      {"HNP", {{kHelp, 10}, {kContinue, 35}, {kPageBack, 60}}, 1},
      {"NHP", {{kHelp, 10}, {kContinue, 35}, {kPageBack, 60}}, 1},
      {"NN", {{kPageBack, 10}, {kContinue, 35}, {kQuit, 60}}, 1},
      {"HH", {{kContinue, 35}}, 0},
      {"HHH", {{kHelp, 20}, {kContinue, 45}}, 1},
      {"n", {{kContinue, 20}, {kQuit, 45}}, 0},
      {", N x", {{kContinue, 35}}, 0},
  };
  for (const LayoutCase& c : cases) {
    const std::string context = "#W" + c.letters;
    LessonHarness h;
    h.Keys({key::Enter});
    h.RunText({"#HF,1,25,80,25,46", "#W" + c.letters, "#X"});
    ASSERT_FALSE(h.ranOutOfKeys) << context;
    ASSERT_EQ(h.console.atWait.size(), 1u) << context;
    ExpectBar(h.console.atWait[0], c.stops, c.lit, context);
    // Enter chose CONTINUE, which stays lit once the pause is over.
    ExpectBar(h.Screen(), c.stops, c.lit, context + " after");
    EXPECT_TRUE(h.s.BarDone) << context;
  }
}

TEST(PauseBar, LettersAddingUpPastEightShowNothingAndStillEmptyTheHyperwords) {
  for (const std::string letters : {"NNNN", "PPH", "PNHN"}) {
    LessonHarness h;
    h.RunText({"#HF,1,25,80,25,46", "#C1,R3", "a |word| here", "#W" + letters, "#X"});
    EXPECT_FALSE(h.ranOutOfKeys) << letters;
    EXPECT_TRUE(h.console.atWait.empty()) << letters << ": the pause waited";
    EXPECT_EQ(Chars(h.Screen(), 1, 25, 80), std::string(80, '.')) << letters;
    EXPECT_EQ(h.s.HyperwordCount, 0) << letters;
  }
}

// Which stop is lit on a screen: the index of the first stop whose first
// cell is white on red, or -1.
int LitStop(const TextScreen& screen, const std::vector<std::pair<int, int>>& stops) {
  for (size_t i = 0; i < stops.size(); ++i)
    if (screen.At(stops[i].first, stops[i].second).attr == kLit) return static_cast<int>(i);
  return -1;
}

// Layout 1 with two hyperwords: CONTINUE, QUIT, "alpha" at (9, 3), "beta"
// at (19, 3).
const std::vector<std::string> kTwoWordPage = {"#C5,R3", "See |alpha| and |beta| here", "#W",
                                               "#X"};
const std::vector<std::pair<int, int>> kTwoWordStops = {{20, 25}, {45, 25}, {9, 3}, {19, 3}};

TEST(PauseBar, EachKeyMovesTheHighlightOrIsIgnored) {
  struct KeyCase {
    FakeKey code;
    const char* name;
    int lit;  // stop lit after the key, starting on CONTINUE
  };
  const std::vector<KeyCase> cases = {
      {key::Left, "Left", 3},          {key::Up, "Up", 3},
      {key::MouseUp, "mouse up", 3},   {key::MouseLeft, "mouse left", 3},
      {key::Right, "Right", 1},        {key::Down, "Down", 1},
      {key::MouseDown, "mouse down", 1}, {key::MouseRight, "mouse right", 1},
      {key::Space, "Space", 1},        {key::Esc, "Esc", 0},
      {key::RightButton, "right button", 0}, {'a', "a", 0},
      {key::F1, "F1", 0},              {key::Tab, "Tab", 0},
      // Typed characters sharing a code with the mouse or an arrow do nothing.
      {Typed(key::MouseLeft), "typed \u00e9", 0}, {Typed(key::MouseDown), "typed \u00fc", 0},
      {Typed(key::LeftButton), "typed \u00e0", 0}, {Typed(key::Up), "typed \u255a", 0},
  };
  for (const KeyCase& c : cases) {
    LessonHarness h;
    // After the key, go back to CONTINUE from wherever the highlight is.
    h.Keys({c.code});
    for (int i = 0; i < c.lit; ++i) h.Keys({key::Left});
    h.Keys({key::Enter});
    h.RunText(kTwoWordPage);
    ASSERT_FALSE(h.ranOutOfKeys) << c.name;
    ASSERT_GE(h.console.atWait.size(), 2u) << c.name;
    EXPECT_EQ(LitStop(h.console.atWait[1], kTwoWordStops), c.lit) << c.name;
    EXPECT_EQ(h.console.atWait.size(), static_cast<size_t>(2 + c.lit)) << c.name;
    EXPECT_TRUE(h.s.SelectedWord.empty()) << c.name;
  }
}

TEST(PauseBar, HighlightWrapsAroundBothWaysThroughTheHyperwords) {
  LessonHarness h;
  // Right from CONTINUE: QUIT, alpha, beta, then back to CONTINUE; Left from
  // CONTINUE wraps to beta.
  h.Keys({key::Right, key::Right, key::Right, key::Right, key::Left, key::Right, key::Enter});
  h.RunText(kTwoWordPage);
  ASSERT_FALSE(h.ranOutOfKeys);
  std::vector<int> lit;
  for (const TextScreen& screen : h.console.atWait) lit.push_back(LitStop(screen, kTwoWordStops));
  EXPECT_EQ(lit, (std::vector<int>{0, 1, 2, 3, 0, 3, 0}));
  // Only one stop is ever lit, and the hyperwords keep their text.
  const TextScreen& onBeta = h.console.atWait[3];
  EXPECT_EQ(Chars(onBeta, 19, 3, 4), "beta");
  EXPECT_EQ(onBeta.At(19, 3).attr, kLit);
  EXPECT_EQ(onBeta.At(22, 3).attr, kLit);
  EXPECT_EQ(onBeta.At(9, 3).attr, kUnlit);
  EXPECT_EQ(onBeta.At(20, 25).attr, kUnlit);
  EXPECT_EQ(h.s.HyperwordCount, 0);
}

TEST(PauseBar, ChoosingAHyperwordSelectsItAndBringsTheBarBackOnIt) {
  LessonHarness h;
  h.lesson.Write("HYPER.hyp", test::TopicFileForTest("HYP", {{"alpha", 1, 10, {"Topic"}}}));
  // Esc closes alpha's topic.
  h.Keys({key::Right, key::Right, key::Enter, key::Esc, key::Left, key::Left, key::LeftButton});
  h.RunText({"#C5,R3", "See |alpha| and |beta| here", "#W", "next page", "#X"});
  ASSERT_FALSE(h.ranOutOfKeys);
  EXPECT_EQ(h.s.SelectedWord, "alpha");
  ASSERT_EQ(h.console.atWait.size(), 7u);
  // The wait after alpha's topic shows the whole bar again, alpha lit.
  EXPECT_EQ(LitStop(h.console.atWait[4], kTwoWordStops), 2);
  EXPECT_EQ(Chars(h.console.atWait[4], 20, 25, 10), kContinue);
  // A left click on CONTINUE ended the pause; the chapter read on, from
  // the top-left corner where closing the topic left the cursor.
  EXPECT_EQ(Row(h.Screen(), 1).find("next page"), 0u) << ScreenDump(h.Screen());
  EXPECT_EQ(h.s.HyperwordCount, 0);
}

TEST(PauseBar, HelpBringsTheBarBackWithHelpLit) {
  LessonHarness h;
  h.lesson.Write("HELP.hlp", test::TopicFileForTest("HLP", {{"Topic", 1, 10, {"Text"}}}));
  // Esc leaves the help list.
  h.Keys({key::Left, key::Enter, key::Esc, key::Right, key::Enter});
  h.RunText({"#HF,1,25,80,25,46", "#WH", "#X"});
  ASSERT_FALSE(h.ranOutOfKeys);
  ASSERT_EQ(h.console.atWait.size(), 5u);
  const std::vector<Stop> bar = {{kHelp, 10}, {kContinue, 35}, {kQuit, 60}};
  ExpectBar(h.console.atWait[3], bar, 0, "after HELP");
  ExpectBar(h.Screen(), bar, 1, "after CONTINUE");
  EXPECT_TRUE(h.s.ChapterDone);
}

TEST(PauseBar, TwelveHyperwordsGiveTenStopsTheLastBeingTheTwelfthWord) {
  LessonHarness h;
  // w1..w9 stand 3 columns apart from column 1, w10..w12 4 apart from 28.
  std::string line;
  for (int i = 1; i <= 12; ++i) line += "|w" + std::to_string(i) + "| ";
  // Left from CONTINUE: the last stop; Left again: the ninth word.
  h.Keys({key::Left, key::Left, key::Right, key::Right, key::Enter});
  h.RunText({"#C1,R5", line, "#W", "#X"});
  ASSERT_FALSE(h.ranOutOfKeys);
  ASSERT_EQ(h.console.atWait.size(), 5u);
  const int w9 = 25, w12 = 36;
  EXPECT_EQ(Chars(h.console.atWait[1], w12, 5, 3), "w12");
  EXPECT_EQ(h.console.atWait[1].At(w12, 5).attr, kLit);
  EXPECT_EQ(h.console.atWait[2].At(w9, 5).attr, kLit);
  EXPECT_EQ(h.console.atWait[2].At(w12, 5).attr, kUnlit);
  // Right from the last stop wraps to CONTINUE.
  EXPECT_EQ(h.console.atWait[4].At(20, 25).attr, kLit);
  // The overwritten tenth and eleventh words are not stops: nothing lights
  // them at any point.
  for (const TextScreen& screen : h.console.atWait) {
    EXPECT_EQ(screen.At(28, 5).attr, kUnlit);
    EXPECT_EQ(screen.At(32, 5).attr, kUnlit);
  }
}

TEST(PauseBar, SingleButtonStaysLitUntilEnterOrLeftClick) {
  LessonHarness h;
  h.Keys({key::Left, key::Right, key::Up, key::Down, key::Space, key::MouseUp, key::MouseRight,
          key::Esc, key::RightButton, key::LeftButton});
  h.RunText({"#HF,1,25,80,25,46", "#WN", "#X"});
  ASSERT_FALSE(h.ranOutOfKeys);
  ASSERT_EQ(h.console.atWait.size(), 10u);
  for (size_t i = 0; i < h.console.atWait.size(); ++i)
    ExpectBar(h.console.atWait[i], {{kContinue, 35}}, 0, "wait " + std::to_string(i));
}

TEST(PauseBar, KeysTypedBeforeTheBarDoNotChoose) {
  LessonHarness h;
  // An Enter already in the type-ahead is thrown away; the Right and Enter
  // pressed at the bar choose QUIT.
  h.console.keys.push_back(key::Enter);
  h.Keys({key::Right, key::Enter});
  h.RunText({"#W", "not read", "#X"});
  ASSERT_FALSE(h.ranOutOfKeys);
  EXPECT_TRUE(h.s.ChapterDone);
  EXPECT_EQ(ScreenDump(h.Screen()).find("not read"), std::string::npos);
}

TEST(PauseBar, QuitEndsTheChapterWithoutReadingAnotherLine) {
  for (bool compiled : {false, true}) {
    LessonHarness h;
    h.Keys({key::Right, key::Enter});
    // Were another line read, the box would be drawn and its text shown.
    const std::vector<std::string> lines = {"#W", "#BN,10,5,70,12,2,0,1,1", "not read", "#X"};
    if (compiled) h.RunCompiled(lines);
    else h.RunText(lines);
    ASSERT_FALSE(h.ranOutOfKeys) << compiled;
    EXPECT_TRUE(h.s.ChapterDone) << compiled;
    EXPECT_TRUE(h.s.BarDone) << compiled;
    EXPECT_EQ(h.console.atWait.size(), 2u) << compiled;
    const std::string screen = ScreenDump(h.Screen());
    EXPECT_EQ(screen.find("not read"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("═"), std::string::npos) << screen;
    EXPECT_EQ(h.Screen().At(45, 25).attr, kLit);
  }
}

// Three pages, each cleared, titled and ended by a pause with PAGEBACK.
const std::vector<std::string> kThreePages = {
    "#EF", "Page 1", "#WP", "%", "#EF", "Page 2", "#WP", "%", "#EF", "Page 3", "#WP", "%", "#X",
};

TEST(PauseBar, PageBackInBothChapterForms) {
  for (bool compiled : {false, true}) {
    LessonHarness h;
    // Page 1: PAGEBACK acts as CONTINUE (no page behind). Page 2: likewise,
    // one page mark passed. Page 3: back to page 2. Then CONTINUE twice.
    h.Keys({key::Left, key::Enter, key::Left, key::Enter, key::Left, key::Enter, key::Enter,
            key::Enter});
    if (compiled) h.RunCompiled(kThreePages);
    else h.RunText(kThreePages);
    ASSERT_FALSE(h.ranOutOfKeys) << compiled;
    std::vector<std::string> pages;
    for (const TextScreen& screen : h.console.atWait) pages.push_back(Row(screen, 1).substr(0, 6));
    EXPECT_EQ(pages, (std::vector<std::string>{"Page 1", "Page 1", "Page 2", "Page 2", "Page 3",
                                               "Page 3", "Page 2", "Page 3"}))
        << (compiled ? "compiled" : "text");
    EXPECT_TRUE(h.s.ChapterDone) << compiled;
  }
}

}  // namespace
}  // namespace quill
