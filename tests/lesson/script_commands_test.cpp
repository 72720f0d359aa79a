// The table of the script language against the player: each command that
// takes following lines is played with as many lines as the table says it
// takes, each of them "#X", followed by a host command. The player reaches
// the host command only when it took exactly those lines: one fewer and it
// dispatches a "#X", one more and it takes the host command as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/script_commands.h"
#include "lesson/lesson_support.h"

namespace quill::test {
namespace {

std::string WithCount(std::string_view example, const std::string& n) {
  std::string line(example);
  line.replace(line.find("{n}"), 3, n);
  return line;
}

struct Played {
  bool reached = false;  // the host command after the lines was asked for
  int choices = 0;       // the lettered choices shown at the first wait
};

// Plays `command` with `lines` "#X" lines after it. The choices of a
// branching question jump to the label "@1" after them, which stands where
// the choices end.
Played Play(const std::string& command, int lines, bool choices) {
  std::vector<std::string> chapter{"#EW", command};
  for (int i = 0; i < lines; ++i) chapter.push_back("#X");
  if (choices) chapter.push_back("@1");
  chapter.push_back("#Ureached");
  chapter.push_back("#X");
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter(chapter)}});
  // Every wait of these commands is answered: the choice, a typed answer, a
  // pop-up's key.
  HeadlessRun run = RunHeadless(dir, "snap first\nEnter\ntype a\nEnter\nEnter\nEnter\nEnter\n");
  Played p;
  for (const auto& c : run.Commands()) p.reached = p.reached || c.rfind("reached", 0) == 0;
  const auto snaps = run.Snaps("first");
  if (!snaps.empty())
    for (int row = 1; row <= 25; ++row)
      for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (RowPart(snaps.front(), row, 3, 3) == std::string(" ") + letter + ".") ++p.choices;
  return p;
}

TEST(ScriptCommands, ThePlayerTakesTheLinesTheTableSays) {
  // The counts each command is tried with: none, a few, past every cap, and
  // counts that read as 0 or as their low byte.
  const std::vector<std::string> counts = {"0", "2", "7", "14", " 3", "300", "40000", "x"};
  for (const ScriptCommand& c : ScriptCommands()) {
    if (c.rule == FollowingRule::None) continue;
    const bool choices = c.rule == FollowingRule::Choices;
    for (const std::string& n : counts) {
      const std::string line = WithCount(c.example, n);
      const int taken = FollowingLines(line);
      SCOPED_TRACE(line + " takes " + std::to_string(taken));
      const Played exact = Play(line, taken, choices);
      EXPECT_TRUE(exact.reached);
      if (choices) {
        // The jump to the label passes over lines however many choices
        // were taken: the choices shown tell.
        EXPECT_EQ(exact.choices, taken);
        continue;
      }
      EXPECT_FALSE(Play(line, taken + 1, choices).reached);
      if (taken > 0) {
        EXPECT_FALSE(Play(line, taken - 1, choices).reached);
      }
    }
  }
}

}  // namespace
}  // namespace quill::test
