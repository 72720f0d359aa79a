// The worked example of docs/script.md plays as the document says: its
// chapter, played with its key script, in text form and compiled, ends
// cleanly and shows the screen the document prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lesson/lesson_support.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

// The bodies of the fenced blocks of the document whose info string is
// exactly `tag` ("```chp" ... "```").
std::vector<std::string> FencedBlocks(const std::string& doc, const std::string& tag) {
  std::vector<std::string> blocks;
  std::istringstream in(doc);
  std::string line, body;
  bool inside = false, wanted = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (!inside) {
        inside = true;
        wanted = line == "```" + tag;
        body.clear();
      } else {
        if (wanted) blocks.push_back(body);
        inside = false;
      }
      continue;
    }
    if (inside && wanted) body += line + "\n";
  }
  return blocks;
}

std::string OneBlock(const std::string& doc, const std::string& tag) {
  const auto blocks = FencedBlocks(doc, tag);
  EXPECT_EQ(blocks.size(), 1u) << "docs/script.md should hold one ```" << tag << " block";
  return blocks.empty() ? std::string() : blocks.front();
}

std::string WithoutTrailingBlanks(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// The snapshot's screen as the document prints it: each row without its
// trailing blanks, the empty rows at the bottom left out.
std::string PrintedScreen(const nlohmann::json& snap) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(WithoutTrailingBlanks(RowText(snap, row)));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const auto& r : rows) out += r + "\n";
  return out;
}

void ExpectPlaysAsDocumented(const fs::path& dir, const std::string& keys, const std::string& screen) {
  const HeadlessRun run = RunHeadless(dir, keys);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  for (const auto& snap : run.Snaps())
    EXPECT_EQ(ScreenText(snap).find("ERROR"), std::string::npos) << ScreenText(snap);
  EXPECT_EQ(run.Snaps("first page").size(), 1u);
  const auto last = run.Snaps("last page");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(PrintedScreen(last.front()), screen);
  // The lesson ends through the closing screen, not at the end of the keys.
  const auto closing = run.Snaps("closing screen");
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_NE(ScreenText(closing.front()).find("Made with QUILLMARK"), std::string::npos)
      << ScreenText(closing.front());
}

TEST(ScriptDocument, WorkedExamplePlaysAsDocumented) {
  const std::string doc = ReadFileBytes(fs::path(QUILL_SOURCE_DIR) / "docs" / "script.md");
  ASSERT_FALSE(doc.empty());
  const std::string chapter = OneBlock(doc, "chp");
  const std::string keys = OneBlock(doc, "keys");
  const std::string screen = OneBlock(doc, "screen");
  ASSERT_FALSE(chapter.empty());
  ASSERT_FALSE(screen.empty());

  {
    SCOPED_TRACE("text chapter");
    ExpectPlaysAsDocumented(MakeLessonDir({{"$yk.chp", chapter}}), keys, screen);
  }
  {
    SCOPED_TRACE("compiled chapter");
    const fs::path source = MakeLessonDir({{"$yk.chp", chapter}});
    const fs::path compiled = MakeLessonDir({});
    const std::string command = std::string("'") + QUILLMARK_BIN + "' compile '" +
                                (source / "$yk.chp").string() + "' -o '" +
                                (compiled / "$yk.bin").string() + "' >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    ExpectPlaysAsDocumented(compiled, keys, screen);
  }
}

}  // namespace
}  // namespace quill::test
