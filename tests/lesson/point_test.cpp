// --mouse point: a left click on a visible choice chooses it at once (a
// pause bar's button, a menu item, a help list entry, a quiz's marker, the
// HINT entry); a click beside them and motion do nothing. Played headless
// with `click left COL ROW`, the cells a recording writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lesson/lesson_support.h"
#include "support/run_program.h"
#include "support/tmux_session.h"
#include "toolkit/cp437.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

// The snaps of a headless run, by label.
std::map<std::string, nlohmann::json> Snaps(const fs::path& dir, const std::string& keys,
                                            const std::string& options = "--mouse point") {
  const fs::path work = MakeLessonDir({{"keys.txt", keys}});
  RunShellCommand(ShellQuote(QUILLPLAY_BIN) + " --headless --seed 1 " + options + " --keys " +
                  ShellQuote((work / "keys.txt").string()) + " --out " + ShellQuote((work / "out.jsonl").string()) +
                  " " + ShellQuote(dir.string()));
  std::map<std::string, nlohmann::json> out;
  std::istringstream lines(ReadFileText(work / "out.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    auto e = nlohmann::json::parse(line);
    if (e["event"] == "snap") out[e["label"].get<std::string>()] = e;
  }
  return out;
}

// The cell (column, row) where `text` starts on a snap's screen, looked for
// from row `fromRow` down.
std::pair<int, int> Where(const nlohmann::json& snap, const std::string& text, int fromRow = 1) {
  for (int row = fromRow; row <= 25; ++row) {
    const std::string line = RowText(snap, row);
    const size_t at = line.find(text);
    if (at == std::string::npos) continue;
    int col = 1;
    for (size_t i = 0; i < at;) {
      DecodeUtf8(line, i);
      ++col;
    }
    return {col, row};
  }
  ADD_FAILURE() << "no \"" << text << "\" on\n" << ScreenText(snap);
  return {0, 0};
}

std::string Click(std::pair<int, int> at) {
  return "click left " + std::to_string(at.first) + " " + std::to_string(at.second) + "\n";
}

TEST(PointAndClick, ABarButtonAndAMenuItem) {
  // The first page's bar: CONTINUE and QUIT; a click on the page and mouse
  // motion change nothing, a click on QUIT ends the chapter at once.
  const auto first = Snaps(TourFolder(), "choose snap page\n");
  ASSERT_TRUE(first.count("page"));
  const auto quit = Where(first.at("page"), "   QUIT   ");
  const auto runs = Snaps(TourFolder(), "choose snap page\nchoose click left 10 8\nchoose mouse right\nchoose snap still\n" +
                                      std::string("choose ") + Click(quit) + "choose snap menu\n");
  ASSERT_TRUE(runs.count("still") && runs.count("menu"));
  EXPECT_EQ(runs.at("still")["text"], runs.at("page")["text"]);
  EXPECT_EQ(runs.at("still")["attr"], runs.at("page")["attr"]);
  const auto menu = runs.at("menu");
  EXPECT_NE(ScreenText(menu).find("Choose a chapter"), std::string::npos) << ScreenText(menu);

  // On the menu, a click on an item runs that chapter.
  const auto onMenu = Snaps(TourFolder(), "choose " + Click(quit) + "choose snap menu\nchoose " +
                                        Click(Where(menu, "Erasing and screens")) + "choose snap chapter\n");
  ASSERT_TRUE(onMenu.count("chapter"));
  EXPECT_NE(ScreenText(onMenu.at("chapter")).find("Erasing and sliding"), std::string::npos) << ScreenText(onMenu.at("chapter"));
  // Classic: the same click on QUIT chooses the lit CONTINUE.
  const auto classic = Snaps(TourFolder(), "choose " + Click(quit) + "choose snap next\n", "");
  ASSERT_TRUE(classic.count("next"));
  EXPECT_NE(ScreenText(classic.at("next")).find("The chapter menu"), std::string::npos) << ScreenText(classic.at("next"));
  EXPECT_EQ(ScreenText(classic.at("next")).find("Choose a chapter"), std::string::npos);
}

TEST(PointAndClick, AHelpListEntry) {
  // WORDS.chp: HELP opens the list; a click on its second topic shows it.
  const fs::path dir = TourCopyWith(ReadFileBytes(TourFolder() / "WORDS.chp"));
  const auto page = Snaps(dir, "choose snap page\n");
  const auto help = Where(page.at("page"), "   HELP   ");
  const auto list = Snaps(dir, "choose " + Click(help) + "choose snap list\n");
  ASSERT_TRUE(list.count("list"));
  // The entries' rows inside the box, from row 8; the second one.
  const std::string row9 = RowText(list.at("list"), 9);
  const auto shown = Snaps(dir, "choose " + Click(help) + "choose snap list\nchoose click left 40 9\nchoose snap topic\n");
  ASSERT_TRUE(shown.count("topic"));
  EXPECT_NE(shown.at("topic")["text"], list.at("list")["text"]) << row9;
}

TEST(PointAndClick, AQuizMarkerAndTheHintEntry) {
  const fs::path dir = TourCopyWith(ReadFileBytes(TourFolder() / "QUIZ.chp"));
  const auto quiz = Snaps(dir, "Enter\nchoose snap quiz\n");
  ASSERT_TRUE(quiz.count("quiz"));
  // Clicking "C." lights it and chooses it at once: the pick goes to the
  // right-hand column, its first marker lit.
  const auto picked = Snaps(dir, "Enter\nchoose snap quiz\nchoose " + Click(Where(quiz.at("quiz"), "C.  ")) +
                                     "choose snap picked\n");
  ASSERT_TRUE(picked.count("picked"));
  const auto c = Where(quiz.at("quiz"), "C.  ");
  EXPECT_NE(CellAttr(picked.at("picked"), c.first, c.second), CellAttr(quiz.at("quiz"), 8, c.second))
      << ScreenText(picked.at("picked"));
  EXPECT_NE(picked.at("picked")["attr"], quiz.at("quiz")["attr"]);

  // The test's first question (QUIZ.keys up to it): its HINT entry, below
  // the answers, opens the hint window.
  const std::string keys = ReadFileBytes(TourFolder() / "QUIZ.keys");
  const std::string untilTest = "snap general hint\nEnter\n";
  const std::string toTest = keys.substr(0, keys.find(untilTest) + untilTest.size()) +
                             "choose Enter\nchoose snap question\n";  // the hint window closed
  const auto question = Snaps(dir, toTest);
  ASSERT_TRUE(question.count("question"));
  const auto hinted = Snaps(dir, toTest + "choose " + Click(Where(question.at("question"), " HINT ", 20)) + "choose snap hint\n");
  ASSERT_TRUE(hinted.count("hint"));
  EXPECT_NE(hinted.at("hint")["text"], question.at("question")["text"]);
  // Classic: the click chooses the lit answer instead; no hint window.
  const auto classic = Snaps(dir, toTest + "choose " + Click(Where(question.at("question"), " HINT ", 20)) + "choose snap hint\n", "--mouse classic");
  ASSERT_TRUE(classic.count("hint"));
  EXPECT_NE(classic.at("hint")["text"], hinted.at("hint")["text"]);
}

}  // namespace
}  // namespace quill::test
