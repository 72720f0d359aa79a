// What the player offers its readers, through its command line: a seed for
// the shuffles, the pace of the delays, starting at a chapter, a transcript
// of every wait, and key scripts that keep in step with `choose`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lesson/lesson_support.h"
#include "support/run_program.h"
#include "support/tmux_session.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

struct Played {
  int status = -1;
  std::string err;
  std::vector<nlohmann::json> events;
  std::vector<nlohmann::json> Snaps(const std::string& label = "*") const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events)
      if (e["event"] == "snap" && (label == "*" || e["label"] == label)) out.push_back(e);
    return out;
  }
  int64_t EndTime() const { return events.empty() ? -1 : events.back()["t"].get<int64_t>(); }
};

// quillplay --headless with `keys` and `options` on `dir`.
Played PlayHeadless(const fs::path& dir, const std::string& keys, const std::string& options = "") {
  const fs::path work = MakeLessonDir({{"keys.txt", keys}});
  const ProgramResult r = RunShellCommand(ShellQuote(QUILLPLAY_BIN) + " --headless --keys " +
                                          ShellQuote((work / "keys.txt").string()) + " --out " +
                                          ShellQuote((work / "out.jsonl").string()) + " " + options + " " +
                                          ShellQuote(dir.string()));
  Played p;
  p.status = r.status;
  p.err = r.err;
  std::istringstream lines(ReadFileText(work / "out.jsonl"));
  for (std::string line; std::getline(lines, line);) p.events.push_back(nlohmann::json::parse(line));
  return p;
}

std::string Repeat(const std::string& item, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += item;
  return out;
}

// Every wait for a choice answered, the way an author steps through: End is
// ignored by pause bars, markers, windows and line input, and lights QUIT
// on the chapter menu; Enter then chooses.
const std::string kStepThrough = Repeat("choose snap\nchoose End\nchoose Enter\n", 120);

TEST(Choose, KeysWaitForTheLessonWhateverItsDelays) {
  // Two pages with a long typing effect and pauses between them: a script of
  // choose items presses each key at the bar only, never into a delay.
  const fs::path dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C5,R6", "First page.", "#D4", "#W",
                                                                 "%", "#EW", "#D2.5", "Second page.", "#W",
                                                                 "#X"})}});
  const Played p = PlayHeadless(dir, "choose snap one\nchoose Enter\nchoose snap two\nchoose Enter\n");
  EXPECT_EQ(p.status, 0) << p.err;
  ASSERT_EQ(p.Snaps("one").size(), 1u);
  ASSERT_EQ(p.Snaps("two").size(), 1u);
  EXPECT_NE(ScreenText(p.Snaps("one")[0]).find("First page."), std::string::npos);
  EXPECT_NE(ScreenText(p.Snaps("two")[0]).find("Second page."), std::string::npos);
  // Each snap is taken when the bar waits: after the pauses, not before.
  EXPECT_GE(p.Snaps("one")[0]["t"].get<int64_t>(), 3900);
  EXPECT_GE(p.Snaps("two")[0]["t"].get<int64_t>() - p.Snaps("one")[0]["t"].get<int64_t>(), 2400);
}

TEST(Choose, ChooseItemsAloneStepThroughEveryChapterOfTheTour) {
  // Each chapter played from --chapter to its end, then QUIT on the menu and
  // the closing screen. QUIZ.chp waits for typed answers and has its own
  // key script (tour_test).
  // The closing screen waits for any key, not a choice: it is the
  // transcript's last entry.
  const fs::path work = MakeLessonDir({});
  const std::string transcript = " --transcript " + ShellQuote((work / "t.txt").string());
  for (const char* chapter : {"TEXT", "WORDS", "SOUNDS", "DRAWING", "SLIDING", "PICTURES", "ENDING"}) {
    SCOPED_TRACE(chapter);
    const Played p = PlayHeadless(TourFolder(), kStepThrough, std::string("--chapter ") + chapter + transcript);
    EXPECT_EQ(p.status, 0) << p.err;
    const std::string t = ReadFileText(work / "t.txt");
    const size_t closing = t.rfind("Made with QUILLMARK");
    ASSERT_NE(closing, std::string::npos) << t;
    EXPECT_EQ(t.find("> ", closing), t.rfind("> Press a key to go on.")) << t;
  }
  // From the start: the first chapter, the menu, QUIT.
  const Played whole = PlayHeadless(TourFolder(), kStepThrough);
  EXPECT_EQ(whole.status, 0) << whole.err;
}

TEST(Choose, AChooseThatNoWaitTakesEndsTheRun) {
  // The closing screen waits for any key, not a choice: the run ends there
  // when its time is up, the choose item never taken.
  const fs::path dir = MakeLessonDir({{"$yk.chp", TextChapter({"Text.", "#X"})}});
  const Played p = PlayHeadless(dir, "choose Enter\n");
  EXPECT_EQ(p.status, 0) << p.err;
}

TEST(Seed, TheSameSeedShufflesAlikeWhateverTheClock) {
  // The quiz's shuffle is drawn from the clock: keys at other moments give
  // another order, unless a seed fixes it.
  const fs::path dir = TourCopyWith(ReadFileBytes(TourFolder() / "QUIZ.chp"));
  auto quizScreen = [&](int waitMs, const std::string& options) {
    const Played p = PlayHeadless(dir, "wait " + std::to_string(waitMs) + "\nEnter\nchoose snap quiz\n", options);
    const auto s = p.Snaps("quiz");
    return s.empty() ? std::string() : ScreenText(s[0]);
  };
  const std::string a = quizScreen(1000, "--seed 42");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(quizScreen(7777, "--seed 42"), a);
  EXPECT_EQ(quizScreen(1000, "--seed 42"), a);
  // Without it the clock decides: some other moment gives another order.
  bool differs = false;
  for (int ms : {1001, 1234, 2345, 3456, 4567}) differs = differs || quizScreen(ms, "") != quizScreen(1000, "");
  EXPECT_TRUE(differs);
  // A key script's seed line does the same; the command line's wins.
  const Played fromScript = PlayHeadless(dir, "seed 42\nwait 7777\nEnter\nchoose snap quiz\n");
  ASSERT_EQ(fromScript.Snaps("quiz").size(), 1u);
  EXPECT_EQ(ScreenText(fromScript.Snaps("quiz")[0]), a);
}

TEST(Pace, ScalesTheDelaysOnTheClock) {
  const fs::path dir = MakeLessonDir({{"$yk.chp", TextChapter({"#D3", "Done.", "#W", "#X"})}});
  auto barTime = [&](const std::string& options) {
    const Played p = PlayHeadless(dir, "choose snap bar\n", options);
    EXPECT_EQ(p.Snaps("bar").size(), 1u) << p.err;
    return p.Snaps("bar").empty() ? -1 : p.Snaps("bar")[0]["t"].get<int64_t>();
  };
  const int64_t plain = barTime("");
  EXPECT_GE(plain, 2800);
  EXPECT_EQ(barTime("--pace 1"), plain);
  EXPECT_EQ(barTime("--pace 2"), 2 * plain);
  EXPECT_EQ(barTime("--pace 0"), 0);
}

TEST(Pace, NoDelaysPlaysTheTourToTheSameScreens) {
  for (const char* chapter : {"", "TEXT", "WORDS", "SOUNDS", "DRAWING", "SLIDING", "PICTURES", "ENDING"}) {
    SCOPED_TRACE(chapter);
    const std::string start = *chapter ? std::string(" --chapter ") + chapter : "";
    const Played paced = PlayHeadless(TourFolder(), kStepThrough, "--pace 0" + start);
    const Played plain = PlayHeadless(TourFolder(), kStepThrough, start);
    EXPECT_EQ(paced.status, 0);
    EXPECT_EQ(paced.EndTime(), 0);
    EXPECT_GT(plain.EndTime(), 60000);
    const auto a = paced.Snaps(""), b = plain.Snaps("");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 2u);
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i]["text"], b[i]["text"]) << i;
      EXPECT_EQ(a[i]["attr"], b[i]["attr"]) << i;
    }
  }
}

TEST(Chapter, StartsThereAndTheMenuFollowsWithItLit) {
  const Played p = PlayHeadless(TourFolder(), "choose snap first\nchoose Enter\nchoose snap menu\n", "--chapter words");
  ASSERT_EQ(p.Snaps("first").size(), 1u) << p.err;
  EXPECT_NE(ScreenText(p.Snaps("first")[0]).find("Words to explore"), std::string::npos)
      << ScreenText(p.Snaps("first")[0]);
  ASSERT_EQ(p.Snaps("menu").size(), 1u);
  const std::string menu = ScreenText(p.Snaps("menu")[0]);
  EXPECT_NE(menu.find("\xE2\x96\xBA" "Hyperwords and help"), std::string::npos) << menu;  // ►
}

TEST(Chapter, TheFirstChapterByNameStartsAsEver) {
  const std::string keys = "choose snap\nchoose End\nchoose Enter\nchoose snap\nchoose End\nchoose Enter\nchoose snap\n";
  const Played named = PlayHeadless(TourFolder(), keys, "--chapter '$YK'");
  const Played plain = PlayHeadless(TourFolder(), keys);
  EXPECT_EQ(named.status, 124) << named.err;
  EXPECT_EQ(named.events, plain.events);
}

TEST(Chapter, OneThatDoesNotExistIsAUsageError) {
  const Played p = PlayHeadless(TourFolder(), "", "--chapter NOSUCH");
  EXPECT_EQ(p.status, 2);
  EXPECT_NE(p.err.find("--chapter NOSUCH"), std::string::npos) << p.err;
  EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  EXPECT_TRUE(p.events.empty());
}

TEST(Options, BadValuesAndOutputsOverLessonFilesAreRefused) {
  const fs::path work = MakeLessonDir({});
  const std::string tour = ShellQuote(TourFolder().string());
  const std::vector<std::pair<std::string, std::string>> cases{
      {"--pace -1", "--pace"},
      {"--pace fast", "--pace"},
      {"--seed x", "--seed"},
      {"--transcript " + ShellQuote((TourFolder() / "TEXT.chp").string()), "--transcript"},
      {"--transcript " + ShellQuote((work / "a").string()) + " --out " + ShellQuote((work / "a").string()),
       "would write over"},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(options);
    const ProgramResult r = RunShellCommand(ShellQuote(QUILLPLAY_BIN) + " --headless " + options + " " + tour);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFileBytes(TourFolder() / "TEXT.chp").substr(0, 1), "%");
}

TEST(Transcript, TheTourPageByPageWithWhatCanBeDone) {
  const fs::path work = MakeLessonDir({});
  const fs::path dir = TourCopyWith(ReadFileBytes(TourFolder() / "QUIZ.chp"));
  const Played p = PlayHeadless(dir, ReadFileBytes(TourFolder() / "QUIZ.keys"),
                                "--seed 1 --transcript " + ShellQuote((work / "t.txt").string()));
  EXPECT_EQ(p.status, 0) << p.err;
  const std::string t = ReadFileText(work / "t.txt");
  // Plain UTF-8, no trailing blanks, no two blank lines in a row.
  EXPECT_EQ(t.find(" \n"), std::string::npos);
  EXPECT_EQ(t.find("\n\n\n"), std::string::npos);
  // The pages in order, each followed by what can be done.
  size_t at = 0;
  for (const char* text : {"> Buttons: CONTINUE (lit), QUIT", "> Choose one:", "HINT", "> Type your answer and press Enter.",
                           "Made with QUILLMARK", "> Press a key to go on."}) {
    const size_t found = t.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << "\n" << t;
    at = found;
  }
  // The menu with its highlighted item.
  const Played m = PlayHeadless(TourFolder(), "choose Enter\nchoose Enter\nchoose Down\nchoose snap\n",
                                "--transcript " + ShellQuote((work / "m.txt").string()));
  const std::string mt = ReadFileText(work / "m.txt");
  EXPECT_NE(mt.find("> Menu: Text, colour and titles (highlighted), Hyperwords and help,"), std::string::npos) << mt;
  EXPECT_NE(mt.find("> Menu: Text, colour and titles, Hyperwords and help, Sounds and the host (highlighted),"),
            std::string::npos)
      << mt;
  EXPECT_EQ(m.status, 124);
}

TEST(Transcript, ToStandardErrorLeavesTheOutputAsItWas) {
  const Played plain = PlayHeadless(TourFolder(), kStepThrough);
  const Played told = PlayHeadless(TourFolder(), kStepThrough, "--transcript -");
  EXPECT_EQ(plain.events, told.events);
  EXPECT_NE(told.err.find("> Menu: "), std::string::npos);
  EXPECT_EQ(plain.err, "");
}

}  // namespace
}  // namespace quill::test
