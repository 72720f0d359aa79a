// Line kinds and command dispatch, end to end in the headless host: each
// lesson stops at a pause, where the screen is looked at.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lesson/lesson_support.h"

namespace quill::test {
namespace {

// Describes one screen test as data: lines go into a lesson, the lesson is played to its first
// pause, and check gets the snapshot taken there. The Page suite below runs its single test body
// once per entry, so a new screen rule needs only a new entry in the table.
struct PageCase {
  // Becomes the last part of the GoogleTest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  std::vector<std::string> lines;  // the chapter; a "#W" and "#X" follow
  std::function<void(const nlohmann::json&)> check;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of PageCase; without it a failure would show raw bytes in place of the name.
std::ostream& operator<<(std::ostream& os, const PageCase& c) { return os << c.name; }

class Page : public ::testing::TestWithParam<PageCase> {};

TEST_P(Page, ShowsWhatItShould) {
  std::vector<std::string> lines = GetParam().lines;
  // The pause keeps the page on the screen for the snapshot, and the end mark lets the Enter in
  // the key script finish the run with exit code 0.
  lines.push_back("#W");
  lines.push_back("#X");
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter(lines)}});
  HeadlessRun run = RunHeadless(dir, "snap page\nEnter\n");
  EXPECT_EQ(run.exitCode, 0);
  const auto snap = SnapOf(run, "page");
  // SnapOf reports a missing snapshot but still returns null JSON, so the test stops here before
  // the row helpers read from it.
  ASSERT_FALSE(snap.is_null());
  // Every page here stops at the standard bar.
  ASSERT_EQ(RowPart(snap, 25, 20, 10), " CONTINUE ") << ScreenText(snap);
  SCOPED_TRACE(ScreenText(snap));
  GetParam().check(snap);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Page,
    ::testing::Values(
        PageCase{"BlankLinesMoveDownInTheSameColumn",
                 {"#C10,R5", "a", "", "", "b"},
                 [](const auto& s) {
                   // The two empty lines use up rows 6 and 7, so "b" lands on row 8. Reading from
                   // column 9 also proves that the cell left of it is blank.
                   EXPECT_EQ(RowPart(s, 5, 10, 1), "a");
                   EXPECT_EQ(RowText(s, 6), std::string(80, ' '));
                   EXPECT_EQ(RowText(s, 7), std::string(80, ' '));
                   EXPECT_EQ(RowPart(s, 8, 9, 2), " b");
                 }},
        PageCase{"ColumnStaysTheLeftMargin",
                 {"#C10", "one", "two", "#C20,R9", "#C30", "x", "y"},
                 [](const auto& s) {
                   EXPECT_EQ(RowPart(s, 1, 10, 3), "one");
                   EXPECT_EQ(RowPart(s, 2, 10, 3), "two");
                   // "#C30" changes the column and leaves the row at 9. The read starts one cell
                   // early, at 29, to show that "x" is not further left.
                   EXPECT_EQ(RowPart(s, 9, 29, 2), " x");
                   EXPECT_EQ(RowPart(s, 10, 30, 1), "y");
                 }},
        PageCase{"CursorCommandVariants",
                 {"#C10,R5", "a", "#C10;R7", "b", "#C10R9", "c", "#R12", "d"},
                 [](const auto& s) {
                   EXPECT_EQ(RowPart(s, 5, 10, 1), "a");
                   EXPECT_EQ(RowPart(s, 7, 10, 1), "b");
                   // With no separator between the two parts the row is taken but the column falls
                   // back to 1, unlike the comma and semicolon forms.
                   EXPECT_EQ(RowPart(s, 9, 1, 1), "c");
                   // "#R" keeps the column the last line started in.
                   EXPECT_EQ(RowPart(s, 12, 1, 1), "d");
                 }},
        PageCase{"RawLineIsWrittenAsItStands",
                 {"#C10,R5", "~Ggreen", "{~Rraw |x| ~~", "next"},
                 [](const auto& s) {
                   // CellAttr takes column then row, the reverse of RowPart: this is column 10 of
                   // row 5.
                   EXPECT_EQ(CellAttr(s, 10, 5), 0x02);
                   // Twelve characters follow the brace, so they fill columns 10 to 21 with codes
                   // and bars unread; the thirteenth cell read is the blank after them.
                   EXPECT_EQ(RowPart(s, 6, 10, 13), "~Rraw |x| ~~ ");
                   EXPECT_EQ(CellAttr(s, 10, 6), 0x0E);
                   EXPECT_EQ(CellAttr(s, 21, 6), 0x0E);
                   // The next line starts in column 1, in the lesson's own colours.
                   EXPECT_EQ(RowPart(s, 7, 1, 4), "next");
                   EXPECT_EQ(CellAttr(s, 1, 7), 0x02);
                 }},
        PageCase{"PageMarksShowNothing",
                 {"#C10,R5", "%more text", "\x88" "also hidden", "a"},
                 [](const auto& s) {
                   // Neither mark line takes up a row, so "a" stays on row 5. The \x88 literal is
                   // split in two because the "a" of "also" would otherwise be read as another hex
                   // digit.
                   EXPECT_EQ(RowPart(s, 5, 10, 2), "a ");
                   for (int row = 1; row <= 24; ++row) {
                     EXPECT_EQ(RowText(s, row).find("text"), std::string::npos);
                     EXPECT_EQ(RowText(s, row).find("hidden"), std::string::npos);
                   }
                 }},
        PageCase{"UnknownAndLowerCaseFamiliesAreIgnored",
                 {"#C1,R5", "#x", "#", "#Z9,9", "#9", "#!", "after"},
                 [](const auto& s) {
                   // None of the five lines before it moves the cursor, so the text is still on
                   // the row that "#C1,R5" set.
                   EXPECT_EQ(RowPart(s, 5, 1, 6), "after ");
                   EXPECT_EQ(RowText(s, 6), std::string(80, ' '));
                 }},
        PageCase{"TitleBarWithAndWithoutColours",
                 {"#TFirst", "#T14,1,Second", "#C1,R10", "#T", "#C1,R5", "below"},
                 [](const auto& s) {
                   // Checked after the bare "#T", which leaves the last title's words standing.
                   EXPECT_NE(RowText(s, 2).find("Second"), std::string::npos);
                   EXPECT_EQ(CellAttr(s, 2, 2), 0x4F);
                   EXPECT_EQ(CellAttr(s, 1, 1), 0x0F);
                   EXPECT_EQ(RowPart(s, 5, 1, 5), "below");
                   EXPECT_EQ(CellAttr(s, 1, 5), 0x07);
                 }},
        PageCase{"TitleOfCommaWordsShowsTheLastTitleBlackOnBlack",
                 {"#TFirst", "#TWelcome, friends"},
                 [](const auto& s) {
                   EXPECT_NE(RowText(s, 2).find("First"), std::string::npos);
                   EXPECT_EQ(RowText(s, 2).find("Welcome"), std::string::npos);
                   // The words of the first title are still in the cells, so only the attribute
                   // shows that nothing can be seen.
                   EXPECT_EQ(CellAttr(s, 40, 2), 0x00);
                 }},
        PageCase{"BrightTwiceOnGreyShowsGreyOnBlue",
                 {"#C1,R5", "~I~Ix", "y"},
                 [](const auto& s) {
                   EXPECT_EQ(CellAttr(s, 1, 5), 0x17);
                   // The colour carries over to the next line, which has no codes of its own.
                   EXPECT_EQ(CellAttr(s, 1, 6), 0x17);
                 }},
        PageCase{"HyperwordIsLitLikeAButtonAtThePause",
                 {"#C1,R5", "See |Glossary| here"},
                 [](const auto& s) {
                   EXPECT_EQ(RowPart(s, 5, 1, 17), "See Glossary here");
                   // The bars are dropped and take no cell: "See " fills columns 1 to 4, the word
                   // 5 to 12, and column 13 is back in the plain colour.
                   EXPECT_EQ(CellAttr(s, 5, 5), 0x70);
                   EXPECT_EQ(CellAttr(s, 12, 5), 0x70);
                   EXPECT_EQ(CellAttr(s, 13, 5), 0x07);
                 }}),
    [](const auto& param) { return param.param.name; });

TEST(Dispatch, XEndsTheChapterAtOnce) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"before", "#X", "after", "#W"})}});
  HeadlessRun run = RunHeadless(dir, "");
  // No pause was reached: the closing screen came straight after.
  EXPECT_EQ(run.exitCode, 0);
  // The run's clock reads exactly the length of the closing screen, 3000 + 59900 = 62900 ms, so
  // the chapter itself took no time. The -1 default makes a missing field fail.
  EXPECT_EQ(ExitEvent(run).value("t", -1), kClosingMs);
}

TEST(Dispatch, TextChapterWithoutXEndsAtItsEnd) {
  // Passed without TextChapter, so the last line lacks even its CR LF.
  auto dir = MakeLessonDir({{"$yk.chp", "one line and no end mark"}});
  HeadlessRun run = RunHeadless(dir, "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ExitEvent(run).value("t", -1), kClosingMs);
}

TEST(Dispatch, QuitOnThePauseEndsTheChapter) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#W", "#C1,R5", "not shown", "#W", "#X"})}});
  // Right moves from CONTINUE to QUIT and Enter picks it. The wait falls within the closing
  // screen's own time, so the exit time below does not grow by 5000.
  HeadlessRun run = RunHeadless(dir, "Right\nEnter\nwait 5000\nsnap closing\n");
  EXPECT_EQ(run.exitCode, 0);
  const auto closing = SnapOf(run, "closing");
  EXPECT_EQ(RowPart(closing, 2, 6, 9), "Made with");
  EXPECT_EQ(ExitEvent(run).value("t", -1), kClosingMs);
}

TEST(Dispatch, TypingEffectsTiming) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"~Kab~k", "~Sxy~s", "#W", "#X"})}});
  HeadlessRun run = RunHeadless(dir, "snap page\nEnter\n");
  const auto sounds = run.Sounds();
  // The checks below index four entries, so a shorter list must stop the test here.
  ASSERT_GE(sounds.size(), 4u);
  // A click is 100 Hz for 1 ms, then 30 ms of silence.
  EXPECT_EQ(sounds[0].value("hz", -1), 100);
  EXPECT_EQ(sounds[0].value("t", -1), 0);
  EXPECT_EQ(sounds[1].value("hz", -1), 0);
  EXPECT_EQ(sounds[1].value("t", -1), 1);
  EXPECT_EQ(sounds[2].value("hz", -1), 100);
  EXPECT_EQ(sounds[2].value("t", -1), 31);
  EXPECT_EQ(sounds[3].value("hz", -1), 0);
  EXPECT_EQ(sounds[3].value("t", -1), 32);
  // Two clicks of 31 ms, then two slow characters of 100 ms each.
  EXPECT_EQ(SnapOf(run, "page").value("t", -1), 62 + 200);
}

TEST(Dispatch, HostCommandRunsAndTheLessonGoesOn) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#C1,R5", "#Uecho,Hello from the shell", "after", "#W", "#X"})}});
  HeadlessRun run = RunHeadless(dir, "snap page\nEnter\n", 3600000, CommandConsent::All);
  ASSERT_EQ(run.Commands().size(), 1u);
  // The comma after the program name turns into a space in the command that is run.
  EXPECT_EQ(run.Commands()[0], "echo Hello from the shell");
  const auto snap = SnapOf(run, "page");
  EXPECT_NE(ScreenText(snap).find("Hello from the shell"), std::string::npos) << ScreenText(snap);
  EXPECT_NE(ScreenText(snap).find("after"), std::string::npos) << ScreenText(snap);
}


// Without --allow-commands the reader is asked before each command, in a box
// over the page that is taken away again: "n" skips it, "y" runs it, "a" runs
// it and every later one without asking again.
TEST(Dispatch, HostCommandsRunOnlyWithTheReadersConsent) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"Page text", "#C1,R20", "#Uecho,one",
                                                      "#Uecho,two", "#Uecho,three", "#Uecho,four",
                                                      "#W", "#X"})}});
  // Each answer goes to one box: n to "one", y to "two", a to "three". Nothing is typed for
  // "four", so if it asked again its box would be in the "page" snapshot.
  HeadlessRun run = RunHeadless(dir, "snap ask1\ntype n\nsnap ask2\ntype y\nsnap ask3\ntype a\nsnap page\nEnter\n",
                                3600000, CommandConsent::Ask);
  const auto ask1 = SnapOf(run, "ask1");
  ASSERT_FALSE(ask1.is_null());
  const std::string asked = ScreenText(ask1);
  EXPECT_NE(asked.find("Run a command?"), std::string::npos) << asked;
  EXPECT_NE(asked.find("echo one"), std::string::npos) << asked;
  EXPECT_NE(asked.find("Y  run it"), std::string::npos) << asked;
  EXPECT_EQ(RowText(ask1, 1).substr(0, 9), "Page text") << asked;
  EXPECT_NE(ScreenText(SnapOf(run, "ask3")).find("echo three"), std::string::npos);

  const auto events = run.events;
  std::vector<std::pair<std::string, bool>> ran;
  // A refused command is recorded too, with ran set to false, so the list shows the order and the
  // outcome of all four.
  for (const auto& e : events)
    if (e["event"] == "run") ran.emplace_back(e["command"], e["ran"]);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"echo one", false}, {"echo two", true}, {"echo three", true}, {"echo four", true}};
  EXPECT_EQ(ran, expected);

  // The box is gone and the page is as the commands left it.
  const auto page = SnapOf(run, "page");
  const std::string shown = ScreenText(page);
  EXPECT_EQ(shown.find("Run a command?"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("one"), std::string::npos) << shown;
  EXPECT_EQ(RowText(page, 1).substr(0, 9), "Page text") << shown;
  // The skipped "echo one" used no row, so the output of "two" starts on row 20, where the cursor
  // was put, and each later output goes one row down.
  EXPECT_EQ(RowText(page, 20).substr(0, 3), "two") << shown;
  EXPECT_EQ(RowText(page, 21).substr(0, 5), "three") << shown;
  EXPECT_EQ(RowText(page, 22).substr(0, 4), "four") << shown;
  // The lesson writes nothing on these rows, so anything found here would be left over from the
  // box.
  for (int row = 7; row <= 17; ++row) EXPECT_EQ(RowText(page, row), std::string(80, ' ')) << row;
}

TEST(Dispatch, HostCommandsAreSkippedWhenSwitchedOff) {
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({"#Utouch,made", "#W", "#X"})}});
  HeadlessRun run = RunHeadless(dir, "Enter\n", 3600000, CommandConsent::None);
  EXPECT_EQ(run.exitCode, 0);
  // The command is listed although it is switched off; the absent file and the false ran flag are
  // what show that it did not run.
  ASSERT_EQ(run.Commands().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "made"));
  for (const auto& e : run.events) {
    if (e["event"] == "run") {
      EXPECT_EQ(e["ran"], false);
    }
  }
}

}  // namespace
}  // namespace quill::test
