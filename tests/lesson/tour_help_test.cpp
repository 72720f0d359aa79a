// The tour's help file and glossary serve its own pages: every hyperword of
// the page that shows them opens its topic from glossary.yaml, and HELP lists
// the topics of help.yaml and shows them.
#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lesson/lesson_support.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

const fs::path kTour = fs::path(QUILL_SOURCE_DIR) / "examples" / "tour";

struct Entry {
  std::string word;
  std::string firstLine;
};

std::vector<Entry> Entries(const std::string& source) {
  std::vector<Entry> out;
  for (const auto& e : YAML::LoadFile((kTour / source).string())["entries"]) {
    std::string text = e["text"].as<std::string>();
    out.push_back({e["word"].as<std::string>(), text.substr(0, text.find('\n'))});
  }
  return out;
}

// The page of the tour's chapters that holds `marker`, from the page mark
// before it to the next, as a chapter of its own.
std::string PageWith(const std::string& marker) {
  for (const auto& file : fs::directory_iterator(kTour)) {
    if (file.path().extension() != ".chp") continue;
    std::istringstream in(ReadFileBytes(file.path()));
    std::vector<std::string> page;
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line == "%" || line == "#X") {
        if (found) break;
        page.clear();
      }
      page.push_back(line);
      found = found || line.find(marker) != std::string::npos;
    }
    if (found) {
      page.push_back("#X");
      return TextChapter(page);
    }
  }
  ADD_FAILURE() << "no page of the tour holds " << marker;
  return TextChapter({"#X"});
}

TEST(TourHelp, ThePageOfHyperwordsUsesTheGlossaryAndTheHelpFile) {
  const auto glossary = Entries("glossary.yaml");
  const auto help = Entries("help.yaml");
  ASSERT_EQ(glossary.size(), 2u);
  // The page's bar: HELP, PAGEBACK, CONTINUE, QUIT, then its hyperwords in
  // the order of the glossary.
  auto dir = MakeLessonDir({{"$yk.chp", PageWith("|glossary|")},
                            {"$yk.hlp", ReadFileBytes(kTour / "$yk.hlp")},
                            {"$yk.hyp", ReadFileBytes(kTour / "$yk.hyp")}});
  std::string keys = "Right\nRight\nEnter\nsnap word1\nEsc\nRight\nEnter\nsnap word2\nEsc\n"
                     "Left\nLeft\nLeft\nLeft\nLeft\n";
  for (size_t i = 0; i < help.size(); ++i) {
    keys += "Enter\n";
    for (size_t k = 0; k < i; ++k) keys += "Down\n";
    keys += "snap list\nEnter\nsnap topic" + std::to_string(i) + "\nEsc\n";
  }
  keys += "Right\nRight\nEnter\n";
  HeadlessRun run = RunHeadless(dir, keys);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  for (size_t i = 0; i < glossary.size(); ++i) {
    const std::string screen = ScreenText(SnapOf(run, "word" + std::to_string(i + 1)));
    EXPECT_NE(screen.find(glossary[i].firstLine), std::string::npos) << glossary[i].word << "\n" << screen;
    EXPECT_EQ(screen.find("not defined"), std::string::npos) << screen;
  }
  const auto lists = run.Snaps("list");
  ASSERT_EQ(lists.size(), help.size());
  for (const Entry& e : help)
    EXPECT_NE(ScreenText(lists[0]).find(e.word), std::string::npos) << e.word << "\n" << ScreenText(lists[0]);
  for (size_t i = 0; i < help.size(); ++i) {
    const std::string screen = ScreenText(SnapOf(run, "topic" + std::to_string(i)));
    EXPECT_NE(screen.find(help[i].firstLine), std::string::npos) << help[i].word << "\n" << screen;
  }
}

}  // namespace
}  // namespace quill::test
