// Whole lessons played in process on the headless host, as the player's
// main plays them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_run.h"

namespace quill::test {
namespace {

TEST(HeadlessRunLesson, PlaysALessonToItsEndWithSnapsSoundsAndCommands) {
  auto dir = MakeLessonDir({{"$yk.chp",
                             "Hello reader\n"
                             "#D5\n"
                             "#NC\n"
                             "#Uecho,hi\n"
                             "#X\n"}});
  // Enter ends the five-second pause at its first step; the closing screen
  // then runs its whole wait, so the run ends normally.
  HeadlessRun run = RunHeadless(dir, "snap start\nEnter\nsnap closing\n");
  ASSERT_FALSE(run.events.empty());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.stderrText, "");

  auto start = run.Snaps("start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0]["t"], 100);
  EXPECT_EQ(RowText(start[0], 1).substr(0, 12), "Hello reader") << ScreenText(start[0]);

  auto sounds = run.Sounds();
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0]["hz"], 800);
  EXPECT_EQ(sounds[1]["hz"], 600);
  EXPECT_EQ(sounds[2]["hz"], 0);
  EXPECT_EQ(sounds[0]["t"], 100);
  EXPECT_EQ(sounds[1]["t"], 250);
  EXPECT_EQ(sounds[2]["t"], 350);
  EXPECT_EQ(run.Commands(), std::vector<std::string>{"echo hi"});

  // The closing snap comes at the closing screen's first check, after its
  // three seconds.
  auto closing = run.Snaps("closing");
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_GT(closing[0]["t"].get<int64_t>(), 3350);
  EXPECT_NE(ScreenText(closing[0]), ScreenText(start[0]));

  const auto& exitEvent = run.events.back();
  EXPECT_EQ(exitEvent["event"], "exit");
  EXPECT_EQ(exitEvent["code"], 0);
  EXPECT_EQ(run.events[run.events.size() - 2]["label"], "exit");
}

struct PauseCase {
  std::string keys;
  int64_t bellAt;  // when the five-second pause ended
};

TEST(HeadlessRunLesson, ScriptedKeysMeetTheTimedPause) {
  auto dir = MakeLessonDir({{"$yk.chp", "#D5\n#NB\n#X\n"}});
  const std::vector<PauseCase> cases = {
      {"", 4900},                                     // 49 steps of 100 ms
      {"Enter", 100},                                 // untimed: the first step's check
      {"wait 250\nEnter", 300},                       // the step after the key
      {"wait 0\nEnter", 4900},                        // pressed before: emptied away
      {"wait 250\nclick right", 300},                 // a right click ends it
      {"wait 250\nclick left", 4900},                 // a left click does not
      {"wait 250\nmouse up", 4900},
      {"click left\nwait 1000\nEnter", 1100},
      {"wait 0\nEnter\nwait 700\nSpace", 700},        // the one before, not the one during
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("keys: " + c.keys);
    HeadlessRun run = RunHeadless(dir, c.keys);
    ASSERT_EQ(run.Bells().size(), 1u);
    EXPECT_EQ(run.Bells()[0]["t"], c.bellAt);
    EXPECT_EQ(run.exitCode, 0);
  }
}

TEST(HeadlessRunLesson, EndsAtEndOfInputOrMaxTimeWith124) {
  auto dir = MakeLessonDir({{"$yk.chp", "Page one\n#W\nPage two\n#X\n"}});
  HeadlessRun ended = RunHeadless(dir, "");
  EXPECT_EQ(ended.exitCode, 124);
  ASSERT_EQ(ended.Snaps("end-of-input").size(), 1u);
  EXPECT_EQ(RowText(ended.Snaps("end-of-input")[0], 1).substr(0, 8), "Page one");
  EXPECT_EQ(ended.events.back()["code"], 124);
  EXPECT_EQ(ended.LastSnap()["label"], "exit");

  auto slow = MakeLessonDir({{"$yk.chp", "Waiting\n#D30\n#X\n"}});
  HeadlessRun timedOut = RunHeadless(slow, "", 2000);
  EXPECT_EQ(timedOut.exitCode, 124);
  auto at = timedOut.Snaps("max-time");
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0]["t"], 2000);
  EXPECT_EQ(timedOut.events.back()["t"], 2000);
}

TEST(HeadlessRunLesson, RuntimeErrorEndsTheRunWithItsNumber) {
  // A compiled chapter whose header ends after its page count.
  auto dir = MakeLessonDir({{"$yk.bin", std::string("\x03" "CHP\x00", 5)}});
  HeadlessRun run = RunHeadless(dir, "");
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_EQ(run.stderrText, "Runtime error 100\n$yk.bin: read past the end at offset 5\n");
  EXPECT_EQ(run.events.back()["code"], 100);
  EXPECT_EQ(run.LastSnap()["label"], "exit");
}

TEST(HeadlessRunLesson, SameLessonAndScriptGiveTheSameOutput) {
  // Cheers take random pitches seeded from the clock: the virtual clock
  // makes them the same every run.
  auto dir = MakeLessonDir({{"$yk.chp", "#NE\n#D1\nDone\n#NE\n#X\n"}});
  const std::string keys = "wait 700\nEnter\nsnap\n";
  HeadlessRun a = RunHeadless(dir, keys);
  HeadlessRun b = RunHeadless(dir, keys);
  EXPECT_EQ(a.Sounds().size(), 40u);
  EXPECT_EQ(a.events, b.events);
}

}  // namespace
}  // namespace quill::test
