// Help and hypertext played by the real player on the headless host, driven
// by the key script: the help list by keys and by the mouse, a hyperword's
// topic, and the files that end early.
#include <gtest/gtest.h>

#include <string>

#include "lesson/lesson_support.h"
#include "support/headless_run.h"
#include "support/topic_writer.h"

namespace quill::test {
namespace {

constexpr int kLit = 0x4F;  // white on red

std::string HelpFile() {
  return TopicFileForTest("HLP", {
                                     {"Keys", 1, 20, {"About the keys"}},
                                     {"Mouse", 1, 20, {"About the mouse"}},
                                     {"Pages", 1, 20, {"About pages"}},
                                 });
}

// HELP (10), CONTINUE (35), QUIT (60), then the hyperword "term" at (5, 3).
const char* const kPage =
    "#C5,R3\n"
    "A |term| on the page\n"
    "#WH\n"
    "#X\n";

TEST(HelpHeadless, HelpListByKeysAndByTheMouse) {
  struct Case {
    std::string what;
    std::string keys;      // from the list's first wait
    std::string shown;     // the topic's first line, "" for none
  };
  const Case cases[] = {
      {"Enter on the first", "Enter\n", "About the keys"},
      {"Down, Down, Enter", "Down\nDown\nEnter\n", "About pages"},
      {"Up from the first wraps when all fit", "Up\nEnter\n", "About pages"},
      {"End, Home", "End\nHome\nEnter\n", "About the keys"},
      {"PgDn", "PgDn\nEnter\n", "About pages"},
      {"the mouse moves one item", "mouse down\nclick left\n", "About the mouse"},
      {"the mouse does not wrap", "mouse up\nmouse up\nclick left\n", "About the keys"},
      {"mouse left and right move nothing", "mouse right\nmouse left\nclick left\n", "About the keys"},
      {"Space ticks, Enter chooses", "Down\nSpace\nEnter\n", "About the mouse"},
      {"Esc", "Down\nEsc\n", ""},
      {"right button", "click right\n", ""},
      // Typed characters with the codes of the mouse and the arrows: Ç, ü,
      // ä and à move, leave and choose nothing, nor do ╚ and ╨.
      {"typed \u00c7 \u00fc \u00e4 \u00e0 are no mouse", "Down\ntype \u00c7\u00fc\u00e4\u00e0\nEnter\n", "About the mouse"},
      {"typed \u255a \u2568 are no arrows", "Down\ntype \u255a\u2568\nEnter\n", "About the mouse"},
  };
  for (const Case& c : cases) {
    auto dir = MakeLessonDir({{"$yk.chp", kPage}, {"$yk.hlp", HelpFile()}});
    HeadlessRun run = RunHeadless(dir, "Left\nsnap before\nEnter\nsnap list\n" + c.keys +
                                           "snap shown\nEsc\nsnap back\nRight\nEnter\n");
    ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.stderrText;
    auto list = run.Snaps("list");
    ASSERT_EQ(list.size(), 1u) << c.what;
    // Longest item 5: width 12, columns 35..46, rows 7..11; the text from
    // column 39.
    EXPECT_EQ(RowPart(list[0], 8, 39, 4), "Keys") << c.what << "\n" << ScreenText(list[0]);
    EXPECT_EQ(CellAttr(list[0], 39, 8), kLit) << c.what;
    auto shown = run.Snaps("shown");
    ASSERT_EQ(shown.size(), 1u) << c.what;
    const std::string screen = ScreenText(shown[0]);
    if (c.shown.empty()) {
      // Left without a choice: the page as it was, the bar back on HELP.
      EXPECT_EQ(shown[0]["text"], run.Snaps("before")[0]["text"]) << c.what << "\n" << screen;
      EXPECT_EQ(shown[0]["attr"], run.Snaps("before")[0]["attr"]) << c.what;
    } else {
      // H = 1, W = 20: the text at column 30, row 13, over the page (the
      // list is gone).
      EXPECT_EQ(RowPart(shown[0], 13, 30, static_cast<int>(c.shown.size())), c.shown) << c.what << "\n" << screen;
      EXPECT_EQ(CellAttr(shown[0], 30, 13), 0x1E) << c.what;
      EXPECT_EQ(screen.find("Keys"), std::string::npos) << c.what;
      auto back = run.Snaps("back");
      ASSERT_EQ(back.size(), 1u) << c.what;
      EXPECT_EQ(back[0]["text"], run.Snaps("before")[0]["text"]) << c.what;
      EXPECT_EQ(back[0]["attr"], run.Snaps("before")[0]["attr"]) << c.what;
    }
  }
}

TEST(HelpHeadless, HyperwordTopicOverThePageAndBack) {
  auto dir = MakeLessonDir({{"$yk.chp", kPage},
                            {"$yk.hyp", TopicFileForTest("HYP", {{"term", 5, 40, {"A term is", "explained here."}}})}});
  HeadlessRun run = RunHeadless(dir, "Left\nLeft\nsnap before\nEnter\nsnap topic\nclick right\nsnap back\n"
                                     "Right\nRight\nEnter\n");
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  auto topic = run.Snaps("topic");
  ASSERT_EQ(topic.size(), 1u);
  // H = 5, W = 40: rows 10..17, columns 18..61, black on cyan, double frame.
  EXPECT_EQ(RowPart(topic[0], 10, 17, 2), " \xE2\x95\x94");
  EXPECT_EQ(CellAttr(topic[0], 18, 10), 0x30);
  EXPECT_EQ(CellAttr(topic[0], 61, 17), 0x30);
  EXPECT_EQ(CellAttr(topic[0], 17, 10), 0x07);
  EXPECT_EQ(CellAttr(topic[0], 62, 17), 0x07);
  EXPECT_EQ(RowPart(topic[0], 11, 19, 10), " A term is") << ScreenText(topic[0]);
  EXPECT_EQ(RowPart(topic[0], 12, 20, 15), "explained here.");
  auto back = run.Snaps("back");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]["text"], run.Snaps("before")[0]["text"]);
  EXPECT_EQ(back[0]["attr"], run.Snaps("before")[0]["attr"]);
}

// A topic closes on Enter, Esc or either button, each from its own source: a
// typed à (133) or ä (132) is not a click.
TEST(HelpHeadless, ATopicClosesOnlyOnEnterEscOrAClickFromTheMouse) {
  struct Case {
    std::string keys;  // while the topic is shown
    bool closed;
  };
  const Case cases[] = {
      {"type \u00e0\u00e4\u00e9\u00e2\n", false},
      {"mouse left\nmouse up\n", false},
      {"click left\n", true},
      {"click right\n", true},
      {"Enter\n", true},
      {"Esc\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto dir = MakeLessonDir({{"$yk.chp", kPage},
                              {"$yk.hyp", TopicFileForTest("HYP", {{"term", 1, 20, {"Explained"}}})}});
    HeadlessRun run = RunHeadless(dir, "Left\nLeft\nEnter\n" + c.keys + "snap after\n");
    auto after = run.Snaps("after");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(ScreenText(after[0]).find("Explained") == std::string::npos, c.closed)
        << ScreenText(after[0]);
  }
}

// A help file whose index or topic ends early stops the player with the
// run-time error 100; an entry with a broken topic that is never chosen
// does no harm.
TEST(HelpHeadless, AFileThatEndsEarlyIsRuntimeError100) {
  const std::string good = HelpFile();
  const std::string noEnd = TopicFileForTest("HLP", {{"Keys", 1, 20, {"About the keys"}}});
  struct Case {
    std::string what;
    std::string file;
    int exitCode;
  };
  const Case cases[] = {
      {"shorter than its signature", "\x03HL", 100},
      {"no entry count", "\x03HLP", 100},
      {"fewer entries than the count says", TopicFileForTest("HLP", {{"Keys", 1, 20, {"x"}}}, 2).substr(0, 5 + 35 + 10), 100},
      {"topic position past the end", TopicFileForTest("HLP", {{"Keys", 1, 20, {"x"}, 100000}}), 100},
      {"topic position before the start", TopicFileForTest("HLP", {{"Keys", 1, 20, {"x"}, -5}}), 100},
      {"no closing line", noEnd.substr(0, noEnd.size() - 2), 100},
      {"no size", noEnd.substr(0, 5 + 35), 100},
      {"a broken topic that is not chosen",
       TopicFileForTest("HLP", {{"Keys", 1, 20, {"About the keys"}}, {"Broken", 1, 20, {"x"}, 99999}}), 0},
  };
  for (const Case& c : cases) {
    auto dir = MakeLessonDir({{"$yk.chp", kPage}, {"$yk.hlp", c.file}});
    HeadlessRun run = RunHeadless(dir, "Left\nEnter\nEnter\nEsc\nRight\nEnter\n");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.stderrText;
    if (c.exitCode == 100) {
      EXPECT_NE(run.stderrText.find("Runtime error 100"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
}  // namespace quill::test
