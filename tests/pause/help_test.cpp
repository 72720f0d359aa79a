// Help and hypertext topics through the real pause bar on a fake console:
// the topic window's place and clipping, the page given back whole, the help
// list in slot 10, the lookup rules, and the files that are missing, of the
// wrong kind or too large.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pause/help.h"
#include "support/lesson_harness.h"
#include "support/topic_writer.h"

namespace quill {
namespace {

using test::Chars;
using test::LessonHarness;
using test::ScreenDump;
using test::TestTopic;
using test::TopicFileForTest;

using namespace key;

constexpr uint8_t kHyperAttr = MakeAttr(0, 3);
constexpr uint8_t kHelpAttr = MakeAttr(14, 1);

// A page that fills rows 1 to 24 with text, so that any cell the topic
// leaves behind shows; a hyperword on row 24 and a plain pause bar.
std::vector<std::string> FullPage(const std::string& word = "w") {
  std::vector<std::string> lines = {"#C1,R1"};
  for (int r = 1; r <= 23; ++r) lines.push_back(std::string(80, static_cast<char>('a' + r % 26)));
  lines.push_back("|" + word + "| and the rest of row 24");
  lines.push_back("#W");
  lines.push_back("#X");
  return lines;
}

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    h.s.HelpName = LessonBaseName;
    h.s.HyperName = LessonBaseName;
  }
  LessonHarness h;
};

TEST(TopicWindow, LaidOutCentredByTheFormulas) {
  struct Case {
    int height, width;
    TopicWindow expected;
  };
  const Case cases[] = {
      {5, 40, {18, 10, 61, 17}},
      {0, 0, {38, 12, 41, 14}},
      {22, 75, {1, 1, 79, 25}},  // the largest that fit
      {23, 76, {0, 1, 79, 26}},
      {17, 77, {0, 4, 80, 23}},
      {255, 255, {-89, -115, 169, 142}},
  };
  for (const Case& c : cases) {
    const TopicWindow w = LayOutTopicWindow(c.height, c.width);
    EXPECT_EQ((std::vector<int>{w.x1, w.y1, w.x2, w.y2}),
              (std::vector<int>{c.expected.x1, c.expected.y1, c.expected.x2, c.expected.y2}))
        << "H = " << c.height << ", W = " << c.width;
  }
}

// Each topic size: the window where the formulas put it, cut to the screen;
// its text starts inside it and never leaves it; every other cell keeps the
// page; after Esc the page is back whole, and the cursor at column 1, row 1.
TEST_F(Help, TopicWindowIsClippedToTheScreenAndThePageComesBackWhole) {
  struct Case {
    int height, width;
    bool firstCharShows;  // the first line is still at the window's top
  };
  const Case cases[] = {
      {5, 40, true}, {0, 0, false}, {22, 75, true}, {23, 76, true}, {24, 10, true}, {30, 90, true},
      {255, 255, true},
  };
  for (const Case& c : cases) {
    LessonHarness run;
    run.s.HyperName = LessonBaseName;
    run.lesson.Write("$yk.hyp", TopicFileForTest("HYP", {{"w", static_cast<uint8_t>(c.height),
                                                          static_cast<uint8_t>(c.width),
                                                          {"Top line", std::string(100, 'x')}}}));
    // Left: the hyperword (the last stop); Enter: its topic; Esc: back; then
    // Right to CONTINUE (the first stop) and on.
    run.Keys({Left, Enter, Esc, Right, Enter});
    run.RunText(FullPage());
    const std::string what = "H = " + std::to_string(c.height) + ", W = " + std::to_string(c.width);
    ASSERT_EQ(run.console.atWait.size(), 5u) << what;
    const TextScreen& before = run.console.atWait[1];
    const TextScreen& topic = run.console.atWait[2];
    const TextScreen& after = run.console.atWait[3];

    const TopicWindow w = LayOutTopicWindow(c.height, c.width);
    const int x1 = std::max(w.x1, 1), y1 = std::max(w.y1, 1);
    const int x2 = std::min(w.x2, kScreenCols), y2 = std::min(w.y2, kScreenRows);
    int wrong = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const bool inside = col >= x1 && col <= x2 && row >= y1 && row <= y2;
        if (inside ? topic.At(col, row).attr != kHyperAttr : !(topic.At(col, row) == before.At(col, row)))
          ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << what << "\n" << ScreenDump(topic);
    // The double frame where it lies on the screen.
    auto corner = [&](int col, int row, uint8_t ch) {
      if (col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows) {
        EXPECT_EQ(topic.At(col, row).ch, ch) << what << " corner " << col << "," << row;
      }
    };
    corner(w.x1, w.y1, 201);
    corner(w.x2, w.y1, 187);
    corner(w.x1, w.y2, 200);
    corner(w.x2, w.y2, 188);
    // One blank column between the left frame and the text.
    if (c.firstCharShows) {
      EXPECT_EQ(topic.At(std::max(w.x1 + 2, 1), std::max(w.y1 + 1, 1)).ch, 'T') << what;
      if (w.x1 + 1 >= 1) {
        EXPECT_EQ(topic.At(w.x1 + 1, std::max(w.y1 + 1, 1)).ch, ' ') << what;
      }
    }
    EXPECT_EQ(after.Cells(), before.Cells()) << what << "\n" << ScreenDump(after);
    EXPECT_EQ(run.tk.CursorColumn(), 1) << what;
    EXPECT_EQ(run.tk.CursorRow(), 1) << what;
  }
}

TEST_F(Help, TopicTextWrapsAndScrollsInsideItsWindow) {
  // H = 2, W = 6: rows 11..15, columns 35..44; text in columns 37..43, rows
  // 12..14.
  h.lesson.Write("$yk.hyp", TopicFileForTest("HYP", {{"w", 2, 6, {"one", "", "abcdefghij", "four"}}}));
  h.Keys({Left, Enter, Esc, Right, Enter});
  h.RunText(FullPage());
  const TextScreen& topic = h.console.atWait[2];
  // "one", the empty line, "abcdefg", "hij" and "four", each with its line
  // end, went through three rows: the window scrolled up, and the last line
  // end left the bottom row empty.
  EXPECT_EQ(Chars(topic, 37, 12, 7), "hij    ");
  EXPECT_EQ(Chars(topic, 37, 13, 7), "four   ");
  EXPECT_EQ(Chars(topic, 37, 14, 7), "       ");
  EXPECT_EQ(topic.At(36, 12).ch, ' ');
  EXPECT_EQ(topic.At(44, 12).ch, 186);  // ║
}

TEST_F(Help, TopicEndsOnEnterEscOrAButtonOnly) {
  for (uint8_t closing : {Enter, Esc, LeftButton, RightButton}) {
    LessonHarness run;
    run.s.HyperName = LessonBaseName;
    run.lesson.Write("$yk.hyp", TopicFileForTest("HYP", {{"w", 1, 10, {"Shown"}}}));
    run.Keys({Left, Enter, Space, 'x', MouseDown, Down, closing, Right, Enter});
    run.RunText(FullPage());
    ASSERT_EQ(run.console.atWait.size(), 9u) << int{closing};
    // The four ignored keys each left the topic up.
    for (int i = 2; i <= 6; ++i)
      EXPECT_EQ(run.console.atWait[static_cast<size_t>(i)].At(35, 13).ch, 'S') << int{closing} << " wait " << i;
    EXPECT_EQ(run.console.atWait[7].Cells(), run.console.atWait[1].Cells()) << int{closing};
  }
}

TEST_F(Help, LookUpIsExactAndTheLaterEntryWins) {
  h.lesson.Write("$yk.hyp", TopicFileForTest("HYP", {
                                                        {"Alpha", 1, 20, {"first Alpha"}},
                                                        {"alpha", 1, 20, {"lower alpha"}},
                                                        {"Alpha", 1, 20, {"second Alpha"}},
                                                        {"beta ", 1, 20, {"beta with a blank"}},
                                                    }));
  // Layout 1: CONTINUE, QUIT, then Alpha, ALPHA, beta.
  h.Keys({Right, Right, Enter, Esc, Right, Enter, Esc, Right, Enter, Esc, Left, Left, Left, Left, Enter});
  h.RunText({"#C1,R3", "|Alpha| |ALPHA| |beta|", "#W", "#X"});
  const auto& at = h.console.atWait;
  ASSERT_EQ(at.size(), 15u);
  // Alpha: the third entry's topic. H = 1, W = 20: rows 12..15, columns 28..51.
  EXPECT_EQ(Chars(at[3], 30, 13, 12), "second Alpha") << ScreenDump(at[3]);
  // ALPHA and "beta" match nothing: the message at the cursor, then a 19.9 s
  // wait that the next key (Esc here) ends.
  auto messages = [](const TextScreen& screen) {
    const std::string text = ScreenDump(screen);
    int n = 0;
    for (size_t i = text.find("That word is not defined!"); i != std::string::npos;
         i = text.find("That word is not defined!", i + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(messages(at[6]), 1) << ScreenDump(at[6]);
  EXPECT_EQ(messages(at[9]), 2) << ScreenDump(at[9]);
}

TEST_F(Help, NotDefinedWaitsNineteenPointNineSecondsAndStays) {
  h.lesson.Write("$yk.hyp", TopicFileForTest("HYP", {{"other", 1, 5, {"x"}}}));
  h.Keys({Left, Enter});
  h.KeyAt(100000, Right);
  h.Keys({Enter});
  h.RunText({"#C1,R3", "|word|", "#W", "#X"});
  const auto& at = h.console.atWait;
  ASSERT_EQ(at.size(), 4u);
  // The wait is 199 steps of 100 ms; the bar then comes back with the word
  // lit, and the message stays where the cursor was.
  int64_t waited = 0;
  for (int64_t d : h.console.delays) waited += d;
  EXPECT_EQ(waited, 19900);
  EXPECT_EQ(Chars(at[2], 1, 4, 25), "That word is not defined!") << ScreenDump(at[2]);
  EXPECT_EQ(at[2].At(1, 3).attr, MakeAttr(15, 4));
}

TEST_F(Help, HelpListSavesThePageInSlotTenAndShowsTheChosenTopic) {
  h.lesson.Write("$yk.hlp", TopicFileForTest("HLP", {
                                                        {"First topic", 1, 20, {"one"}},
                                                        {"Second topic", 2, 20, {"two", "lines"}},
                                                    }));
  // The page keeps a screen in slot 10 first; the help list uses the slot
  // too (it is shared) and frees it, so restoring it afterwards does nothing.
  std::vector<std::string> page = {"#C1,R1", "kept screen", "#SK,S,10", "#EF"};
  std::vector<std::string> full = FullPage();
  page.insert(page.end(), full.begin(), full.end() - 2);
  for (const char* l : {"#WH", "#SK,R,N,10", "#W", "#X"}) page.push_back(l);
  // Layout 2: HELP, CONTINUE, QUIT. Left to HELP, Enter: the list; Down and
  // Enter: the second topic; Esc; the bar again: Right, Enter continues.
  h.Keys({Left, Enter, Down, Enter, Esc, Right, Enter, Enter});
  h.RunText(page);
  const auto& at = h.console.atWait;
  ASSERT_EQ(at.size(), 8u) << ScreenDump(h.Screen());
  const TextScreen& before = at[1];
  // The list: "Second topic" is the longest (12), width 19, columns 31..49,
  // from row 7.
  EXPECT_EQ(Chars(at[2], 35, 8, 11), "First topic") << ScreenDump(at[2]);
  EXPECT_EQ(at[3].At(33, 9).ch, 16);  // ► before the lit item
  // The topic over the page as it was (the list is gone).
  const TextScreen& topic = at[4];
  EXPECT_EQ(Chars(topic, 30, 12, 3), "two");
  EXPECT_EQ(topic.At(30, 12).attr, kHelpAttr);
  EXPECT_EQ(Chars(topic, 30, 8, 20), Chars(before, 30, 8, 20)) << "the list stayed under the topic";
  // Back on the bar: the page whole, HELP still lit.
  EXPECT_EQ(at[5].Cells(), before.Cells());
  EXPECT_FALSE(h.tk.SlotInUse(10));
  // The restore of the freed slot changed nothing.
  EXPECT_EQ(Chars(at[7], 1, 1, 11), Chars(before, 1, 1, 11));
}

TEST_F(Help, EmptyHelpFileShowsAnEmptyListThatChoosesNothing) {
  h.lesson.Write("$yk.hlp", TopicFileForTest("HLP", {}));
  // Enter on the empty list and a left click show nothing: the bar comes
  // back at once; Esc and the right button leave it too.
  h.Keys({Left, Enter, Enter, Enter, LeftButton, Enter, Esc, Enter, RightButton, Right, Enter});
  std::vector<std::string> page = FullPage();
  page[page.size() - 2] = "#WH";
  h.RunText(page);
  const auto& at = h.console.atWait;
  ASSERT_EQ(at.size(), 11u);
  const TextScreen& before = at[1];
  // The empty box: width 7, columns 37..43, rows 7..9.
  EXPECT_EQ(at[2].At(37, 7).ch, 218);
  EXPECT_EQ(at[2].At(43, 9).ch, 217);
  EXPECT_EQ(Chars(at[2], 38, 8, 5), "     ");
  for (size_t i : {3u, 5u, 7u, 9u}) EXPECT_EQ(at[i].Cells(), before.Cells()) << "wait " << i;
}

// A console that keeps the screen shown at each 10-second report.
struct ReportedMessages {
  std::vector<std::string> lines;
  void Watch(LessonHarness& run) {
    run.console.onDelay = [this](test::ScriptedConsole& c, int ms) {
      if (ms == 10000) lines.push_back(test::Row(c.shown, 1));
    };
  }
};

TEST_F(Help, MissingWrongKindOrTooLargeFilesAreReportedAndEndThePause) {
  std::vector<TestTopic> many(201, TestTopic{"w", 1, 5, {"x"}});
  struct Case {
    std::string what;
    std::string fileName;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"missing", "", "", "ERROR - Unable to find the file $yk.hyp."},
      {"wrong kind", "$yk.hyp", TopicFileForTest("HLP", {{"w", 1, 5, {"x"}}}),
       "ERROR - The file is not in the correct format."},
      {"no signature", "$yk.hyp", "\x04HYP" + TopicFileForTest("HYP", {{"w", 1, 5, {"x"}}}).substr(4),
       "ERROR - The file is not in the correct format."},
      {"201 entries", "$yk.hyp", TopicFileForTest("HYP", many), "ERROR - The file is not in the correct format."},
      {"a word longer than its field", "$yk.hyp", TopicFileForTest("HYP", {{std::string(31, 'w'), 1, 5, {"x"}}}),
       "ERROR - The file is not in the correct format."},
      {"a topic line of 255 characters", "$yk.hyp", TopicFileForTest("HYP", {{"w", 1, 5, {std::string(255, 'x')}}}),
       "ERROR - The file is not in the correct format."},
      {"found blind to case", "$YK.HYP", TopicFileForTest("HYP", {{"w", 1, 5, {"x"}}}), ""},
  };
  for (const Case& c : cases) {
    LessonHarness run;
    run.s.HyperName = LessonBaseName;
    if (!c.fileName.empty()) run.lesson.Write(c.fileName, c.bytes);
    ReportedMessages reported;
    reported.Watch(run);
    run.Keys({Left, Enter, Esc, Enter});
    run.RunText({"#C1,R3", "|w|", "#W", "next line", "#W", "#X"});
    if (c.message.empty()) {
      EXPECT_TRUE(reported.lines.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(reported.lines.size(), 1u) << c.what;
    EXPECT_EQ(reported.lines[0].substr(0, c.message.size()), c.message) << c.what;
    // The pause ended as CONTINUE would: the next line is on the cleared
    // screen, waiting at the second bar (Esc there does nothing).
    ASSERT_GE(run.console.atWait.size(), 3u) << c.what;
    const std::string screen = ScreenDump(run.console.atWait[2]);
    EXPECT_NE(screen.find("next line"), std::string::npos) << c.what << "\n" << screen;
    EXPECT_NE(run.console.atWait[2].At(1, 3).ch, 'w') << c.what << ": the report cleared the page";
  }
}

TEST_F(Help, TheFileNameIsCutToTwelveCharacters) {
  h.s.HelpName = "LONGNAME1";
  h.lesson.Write("LONGNAME1.hlp", TopicFileForTest("HLP", {{"w", 1, 5, {"x"}}}));
  ReportedMessages reported;
  reported.Watch(h);
  OpenTopicFile(h.s, 1);
  ASSERT_EQ(reported.lines.size(), 1u);
  EXPECT_EQ(reported.lines[0].substr(0, 45), "ERROR - Unable to find the file LONGNAME1.hl.");
  EXPECT_TRUE(h.s.BarDone);
}

TEST_F(Help, OtherKindsDoNothing) {
  for (int kind : {0, 3, -1}) {
    h.s.BarDone = false;
    OpenTopicFile(h.s, kind);
    EXPECT_FALSE(h.s.BarDone);
    EXPECT_TRUE(h.console.delays.empty());
  }
}

TEST_F(Help, TopicColoursStayTheMessageColoursAfterwards) {
  h.lesson.Write("$yk.hyp", TopicFileForTest("HYP", {{"w", 1, 5, {"x"}}}));
  h.Keys({Left, Enter, Esc, Right, Enter});
  h.RunText(FullPage());
  EXPECT_EQ(h.tk.MessageAttr(), kHyperAttr);
  EXPECT_EQ(h.s.TextColour, 7);
  EXPECT_EQ(h.s.BackColour, 0);
}

TEST_F(Help, ACompiledChapterReadsOnBehindThePause) {
  h.lesson.Write("$yk.hyp", TopicFileForTest("HYP", {{"w", 1, 5, {"x"}}}));
  h.Keys({Left, Enter, Esc, Right, Enter, Enter});
  h.RunCompiled({"#C1,R3", "|w|", "#W", "#C1,R5", "behind the pause", "#W", "#X"});
  ASSERT_EQ(h.console.atWait.size(), 6u);
  EXPECT_EQ(Chars(h.console.atWait[5], 1, 5, 16), "behind the pause");
}

}  // namespace
}  // namespace quill
