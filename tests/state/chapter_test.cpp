// Chapters: finding them, telling the forms apart, reading lines in both
// forms, going back a page, and the two file error messages.
#include "state/chapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_codec.h"
#include "support/chapter_writer.h"
#include "support/error_code.h"
#include "support/fake_console.h"

namespace quill {
namespace {

using test::BuildCompiled;
using test::CompileForTest;
using test::EncodeLine;
using test::RawAnswerList;
using test::RawBytes;
using test::RawHeader;
using test::TempLesson;

// Keeps the screen as it stood at every fixed delay, so a message that is
// cleared away afterwards can still be checked.
class RecordingConsole : public test::FakeConsole {
 public:
  // Holds one screen per Delay call, in call order. ExpectMessage demands exactly one entry here
  // and in console.delays, so a test that expects several messages clears both lists between them.
  std::vector<TextScreen> atDelay;
  void Delay(int ms) override {
    // The copy is taken before the base class handles the delay, so it shows what stands on the
    // screen while the message waits.
    atDelay.push_back(shown);
    FakeConsole::Delay(ms);
  }
};

// Rows and columns count from 1. Trailing blanks are cut, so an untouched row gives an empty
// string and expected texts need no padding; leading blanks stay.
std::string RowText(const TextScreen& screen, int row) {
  std::string text;
  for (int col = 1; col <= kScreenCols; ++col) text.push_back(static_cast<char>(screen.At(col, row).ch));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Only characters count here, not attributes: a screen cleared in any colours is blank.
bool Blank(const TextScreen& screen) {
  for (int row = 1; row <= kScreenRows; ++row)
    if (!RowText(screen, row).empty()) return false;
  return true;
}

using test::CodeOf;

class ChapterTest : public testing::Test {
 protected:
  ChapterTest() : tk(console), s(tk, lesson.Dir()) {
    tk.InitScreen();
    tk.InitWindows();
  }

  // Locates and opens `name` as the chapter loop does; false if skipped.
  bool Start(const std::string& name) {
    // Cleared first because a chapter read earlier leaves the flag set, and the flag is the only
    // sign here that locating or opening failed.
    s.ChapterDone = false;
    s.FileName = name;
    LocateChapter(s);
    // A chapter that was not found must not reach OpenChapter, which would have no path to open.
    if (s.ChapterDone) return false;
    OpenChapter(s);
    return !s.ChapterDone;
  }

  // The lines the chapter loop would dispatch, counting page marks as the
  // dispatcher does and ending on "#X" commands; bounded so a reader that
  // never ends fails instead of hanging.
  std::vector<std::string> ReadToEnd(size_t limit = 500) {
    std::vector<std::string> lines;
    // The flag is tested after the line is stored, so the line that ends the chapter is in the
    // result too. A text chapter that runs out without "#X" therefore gives one empty line more,
    // as in {"one", "two", ""}.
    while (!s.ChapterDone && lines.size() < limit) {
      ReadScriptLine(s);
      lines.push_back(s.CurrentLine);
      CountMarkOrEnd();
    }
    // The size reaches the limit when the loop gave up, but also when the chapter ends exactly on
    // that line, so the limit must be larger than the number of lines expected.
    EXPECT_LT(lines.size(), limit) << "the chapter did not end";
    return lines;
  }

  // Reads on until `line` has been read; bounded like ReadToEnd.
  void ReadUntil(const std::string& line) {
    // Reading goes through Next, so page marks passed on the way are counted and PageCount is
    // right for a PageBack that follows. The wanted line itself is used up: the next read gives
    // the one after it.
    for (int guard = 0; guard < 500; ++guard)
      if (Next() == line) return;
    ADD_FAILURE() << "never read \"" << line << "\"";
  }

  // Reads one line and gives it, with the same dispatcher bookkeeping.
  std::string Next() {
    ReadScriptLine(s);
    std::string line = s.CurrentLine;
    CountMarkOrEnd();
    return line;
  }

  // A mark is any line that begins with "%" or byte 136, so "% two" counts as well as "%". The
  // cast is needed because a plain char may be signed, and byte 136 would then compare as a
  // negative number. "#X" counts only at the start of a line.
  void CountMarkOrEnd() {
    const std::string& l = s.CurrentLine;
    if (!l.empty() && (l[0] == '%' || static_cast<uint8_t>(l[0]) == 136)) ++s.PageCount;
    if (l.rfind("#X", 0) == 0) s.ChapterDone = true;
  }

  // The one message shown during the single 10-second delay, with the
  // screen clear again afterwards.
  void ExpectMessage(const std::string& text) {
    // The ASSERT lines leave this helper, not the calling test, and keep atDelay[0] from being
    // read when no message was shown. Row 2 is checked as empty, so only messages that fit in one
    // row can be tested this way.
    ASSERT_EQ(console.delays, std::vector<int64_t>{10000});
    ASSERT_EQ(console.atDelay.size(), 1u);
    EXPECT_EQ(RowText(console.atDelay[0], 1), text);
    EXPECT_EQ(RowText(console.atDelay[0], 2), "");
    EXPECT_TRUE(Blank(tk.Screen())) << "the screen is cleared after the message";
  }

  // The order of these members matters: they are built from top to bottom, and the toolkit takes
  // the console, while the lesson state takes the toolkit and the lesson's directory.
  TempLesson lesson;
  RecordingConsole console;
  Toolkit tk;
  LessonState s;
};

// --- Finding the chapter ------------------------------------------------------

TEST_F(ChapterTest, CompiledFormWinsWhenBothExist) {
  // The name asks for the .chp file, yet the .bin is opened: the given extension does not choose
  // the form.
  lesson.Write("$yk.chp", "text form\r\n#X\r\n");
  lesson.Write("$yk.bin", CompileForTest({"compiled form", "#X"}));
  ASSERT_TRUE(Start("$yk.chp"));
  EXPECT_EQ(s.FileName, "$yk.bin");
  EXPECT_EQ(s.ChapterPath, lesson.Dir() / "$yk.bin");
  EXPECT_TRUE(s.CompiledChapter);
  EXPECT_EQ(ReadToEnd(), (std::vector<std::string>{"compiled form", "#X"}));
  CloseChapter(s);
}

TEST_F(ChapterTest, NamesLoseDriveDirectoryAndExtension) {
  lesson.Write("INTRO.CHP", "intro\r\n");
  lesson.Write("$YK.BIN", CompileForTest({"start"}));
  lesson.Write("longerna.chp", "eight\r\n");
  struct Case {
    std::string given, fileName, onDisk;
  };
  // FileName keeps the letter case it was given and gets the extension of the form found, while
  // ChapterPath has the name as it stands on disk, so the search ignores case. The base name is
  // cut to eight characters: "longername" becomes "longerna".
  const std::vector<Case> cases = {
      {"C:\\LESSONS\\INTRO.TXT", "INTRO.chp", "INTRO.CHP"},
      {"sub/dir/intro", "intro.chp", "INTRO.CHP"},
      {"A:intro.bin", "intro.chp", "INTRO.CHP"},
      {"$yk.chp", "$yk.bin", "$YK.BIN"},
      {"longername.chp", "longerna.chp", "longerna.chp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("given \"" + c.given + "\"");
    s.ChapterDone = false;
    s.FileName = c.given;
    LocateChapter(s);
    EXPECT_FALSE(s.ChapterDone);
    EXPECT_EQ(s.FileName, c.fileName);
    EXPECT_EQ(s.ChapterPath, lesson.Dir() / c.onDisk);
  }
  EXPECT_TRUE(console.delays.empty()) << "no message for chapters that exist";
}

TEST_F(ChapterTest, MissingChapterIsReportedByItsBaseName) {
  // A file with the right base name but another extension does not count as the chapter.
  lesson.Write("$yk.hlp", "not a chapter");
  s.FileName = "C:\\TUTOR\\$yk.chp";
  LocateChapter(s);
  EXPECT_TRUE(s.ChapterDone);
  EXPECT_EQ(s.FileName, "$yk");
  EXPECT_TRUE(s.ChapterPath.empty());
  ExpectMessage("ERROR - Unable to find the file $yk.");
}

TEST_F(ChapterTest, FormIsDecidedBySignatureNotExtension) {
  // Neither name passed to Start has an extension, so both forms are found by base name and the
  // first bytes alone decide how they are read.
  lesson.Write("comp.chp", CompileForTest({"compiled in a .chp", "#X"}));
  lesson.Write("text.bin", "text in a .bin\r\n#X\r\n");
  ASSERT_TRUE(Start("comp"));
  EXPECT_TRUE(s.CompiledChapter);
  EXPECT_EQ(Next(), "compiled in a .chp");
  CloseChapter(s);

  ASSERT_TRUE(Start("text"));
  EXPECT_FALSE(s.CompiledChapter);
  EXPECT_EQ(s.FileName, "text.bin");
  EXPECT_EQ(ReadToEnd(), (std::vector<std::string>{"text in a .bin", "#X"}));
  CloseChapter(s);
}

TEST_F(ChapterTest, EveryOtherKindIsRefusedWithTheMessage) {
  for (const char* kindName : {"HLP", "HYP", "PRE", "PST", "TST", "QIZ", "SCR", "MNU"}) {
    SCOPED_TRACE(kindName);
    // The console keeps its records from one kind to the next, and ExpectMessage accepts just one
    // delay.
    console.delays.clear();
    console.atDelay.clear();
    // A signature is a length byte of 3 and three letters. The zeros make the file 204 bytes long,
    // so it is the kind that gets it refused and not a missing signature.
    lesson.Write("other.bin", std::string("\x03") + kindName + std::string(200, '\0'));
    EXPECT_FALSE(Start("other"));
    EXPECT_TRUE(s.ChapterDone);
    EXPECT_FALSE(s.CompiledChapter);
    EXPECT_FALSE(s.DataFile.IsOpen());
    EXPECT_FALSE(s.ChapterText.IsOpen());
    ExpectMessage("ERROR - The file is not in the correct format.");
  }
}

TEST_F(ChapterTest, NearMissSignaturesAreTextChapters) {
  // Only the whole four bytes make a kind: these are all text.
  const std::vector<std::string> firstLines = {
      std::string("\x03" "chp", 4), std::string("\x04" "CHP", 4), std::string("\x03" "ABC", 4), "CHP "};
  for (const std::string& first : firstLines) {
    // Printed with escapes, as the lines hold control bytes.
    SCOPED_TRACE(testing::PrintToString(first));
    lesson.Write("near.chp", first + "\r\n#X\r\n");
    ASSERT_TRUE(Start("near"));
    EXPECT_FALSE(s.CompiledChapter);
    // The first line must come back whole, so the four bytes looked at to tell the forms apart
    // have to be read again as text.
    EXPECT_EQ(ReadToEnd(), (std::vector<std::string>{first, "#X"}));
    CloseChapter(s);
  }
  EXPECT_TRUE(console.delays.empty());
}

TEST_F(ChapterTest, ChapterShorterThanASignatureIsText) {
  // Three bytes, one fewer than a signature. For a chapter this means text, whereas OpenTypedFile
  // raises a read error on a file that short.
  lesson.Write("tiny.chp", "#X\n");
  ASSERT_TRUE(Start("tiny"));
  EXPECT_FALSE(s.CompiledChapter);
  EXPECT_EQ(ReadToEnd(), (std::vector<std::string>{"#X"}));
  CloseChapter(s);

  lesson.Write("empty.chp", "");
  ASSERT_TRUE(Start("empty"));
  // An empty file still gives one line: the read that meets the end returns an empty line and sets
  // ChapterDone.
  EXPECT_EQ(ReadToEnd(), (std::vector<std::string>{""}));
  CloseChapter(s);
}

TEST_F(ChapterTest, OpeningResetsTheChapterCounters) {
  lesson.Write("a.chp", "x\r\n");
  s.PageCount = 7;
  s.HyperwordCount = 3;
  ASSERT_TRUE(Start("a"));
  EXPECT_EQ(s.PageCount, 0);
  EXPECT_EQ(s.HyperwordCount, 0);
  CloseChapter(s);
  lesson.Write("b.bin", CompileForTest({"x"}));
  s.PageCount = 7;
  s.HyperwordCount = 3;
  ASSERT_TRUE(Start("b"));
  EXPECT_EQ(s.PageCount, 0);
  EXPECT_EQ(s.HyperwordCount, 0);
  // Opening leaves a compiled file at the start of its body, so the first ReadScriptLine gives the
  // first line without a seek.
  EXPECT_EQ(s.DataFile.Position(), kChapterBodyOffset);
}

// --- Reading lines ------------------------------------------------------------

TEST_F(ChapterTest, CompiledEndMarkAndHardSpace) {
  const std::string hs(1, static_cast<char>(HardSpace));
  struct Case {
    std::string stored;
    std::string line;
    bool ends;
  };
  // The decision is made on the stored line, before the cut to 120 characters and before hard
  // spaces become blanks. With 119 letters and "#X" the line has 121 characters: the "X" is cut
  // off, yet the chapter ends. In the last case the line shows "#X" at its start, but its last "#"
  // has nothing after it, so the chapter goes on.
  const std::vector<Case> cases = {
      {"#X", "#X", true},
      {"Press #X to leave", "Press #X to leave", true},  // "#" then "X" mid-line, no later "#"
      {"a#Xb", "a#Xb", true},
      {"##X", "##X", true},
      {"#X then #Y", "#X then #Y", false},  // the last "#" decides
      {"#X and #", "#X and #", false},      // last "#" is followed by the end byte
      {"#x", "#x", false},
      {"X#", "X#", false},
      {"#" + hs + "X", "# X", false},
      {hs + "#X", " #X", false},  // a hard space anywhere keeps the line from ending
      {"#X" + hs, "#X ", false},
      {"", "", false},
      // The whole line counts, the part beyond the record included.
      {std::string(119, 'a') + "#X", std::string(119, 'a') + "#", true},
      {std::string(125, 'a') + hs + "#X", std::string(120, 'a'), false},
      {"#X" + std::string(125, 'a') + "#", "#X" + std::string(118, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stored));
    lesson.Write("em.bin", CompileForTest({c.stored, "after"}));
    ASSERT_TRUE(Start("em"));
    // The reader is called directly, not through Next: CountMarkOrEnd would set ChapterDone for
    // any line starting with "#X", and cases such as "#X then #Y" could not show what the reader
    // itself decides.
    ReadScriptLine(s);
    EXPECT_EQ(s.CurrentLine, c.line);
    EXPECT_EQ(s.ChapterDone, c.ends);
    s.ChapterDone = false;
    ReadScriptLine(s);
    EXPECT_EQ(s.CurrentLine, "after") << "the next line starts right after the end byte";
    CloseChapter(s);
  }
}

TEST_F(ChapterTest, TextFormEndsOnlyOnAnXCommand) {
  lesson.Write("t.chp", "Press #X to leave\r\nmore\r\n#X\r\nnever\r\n");
  ASSERT_TRUE(Start("t"));
  // The "#X" inside the first line does not end a text chapter, though the same line ends a
  // compiled one. "never" is missing because reading stops at the command.
  EXPECT_EQ(ReadToEnd(), (std::vector<std::string>{"Press #X to leave", "more", "#X"}));
}

TEST_F(ChapterTest, CompiledBytesAreUnshiftedAndTheEndByteNeverShows) {
  // Every character but the end byte itself, including 0, 26, CR and LF.
  std::string all;
  // This leaves 254 characters, stored as lines of 120, 120 and 14. The hard space is left out
  // because it would come back as a blank. The values stay in rising order, so "#" is never
  // followed by "X" and no line ends the chapter.
  for (int c = 0; c < 256; ++c)
    if (c != LineEndByte && c != HardSpace) all.push_back(static_cast<char>(c));
  lesson.Write("bytes.bin",
                CompileForTest({"", all.substr(0, 120), all.substr(120, 120), all.substr(240), ""}));
  ASSERT_TRUE(Start("bytes"));
  EXPECT_EQ(Next(), "");
  EXPECT_EQ(Next(), all.substr(0, 120));
  EXPECT_EQ(Next(), all.substr(120, 120));
  EXPECT_EQ(Next(), all.substr(240));
  EXPECT_EQ(Next(), "");
  EXPECT_FALSE(s.ChapterDone);
  EXPECT_EQ(s.CurrentLine.find(static_cast<char>(LineEndByte)), std::string::npos);
}

TEST_F(ChapterTest, OverLongCompiledLinesAreCutButReadWhole) {
  const std::string a125(125, 'a');
  const std::string hs(1, static_cast<char>(HardSpace));
  // A line of exactly 120 characters is kept whole. The longer ones lose their tail from
  // CurrentLine, but the reader must still run through it to the end byte, or "next" would begin
  // with the leftover characters.
  lesson.Write("long.bin", CompileForTest({std::string(120, 'e'), a125 + "#Y" + hs + "z", "next",
                                           a125 + "#X", "tail"}));
  ASSERT_TRUE(Start("long"));
  EXPECT_EQ(Next(), std::string(120, 'e'));
  EXPECT_EQ(Next(), std::string(120, 'a'));
  EXPECT_FALSE(s.ChapterDone);
  EXPECT_EQ(Next(), "next");
  EXPECT_EQ(Next(), std::string(120, 'a'));
  EXPECT_TRUE(s.ChapterDone) << "the end mark beyond the cut still counts";
}

// Lines made of the bytes that matter to the readers ("#", "X", the hard
// space, the line ends and the byte 26 of the text form) in every length
// up to past the record, enough of them to run over many buffers.
std::vector<std::string> AwkwardLines(std::string_view alphabet, size_t count) {
  std::vector<std::string> lines;
  // The seed is fixed, so each run tests the same lines and a failing line number can be found
  // again.
  uint32_t seed = 12345;
  // The comma makes this two steps: the seed moves on, wrapping at 32 bits, and then 15 of its
  // upper bits are returned, a number from 0 to 32767. The first call gives 21468, so the first
  // line has 21468 % 300 = 168 characters.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (size_t i = 0; i < count; ++i) {
    // Lengths run from 0 to 299, so there can be empty lines as well as lines far beyond the 120
    // characters kept.
    std::string line(next() % 300, ' ');
    for (char& c : line) c = alphabet[next() % alphabet.size()];
    lines.push_back(line);
  }
  return lines;
}

// The compiled reader, byte by byte, as the format defines it: the line up
// to its end byte, its first 120 characters kept, a hard space shown as a
// blank, and the end of the chapter when the last "#" of the line is
// followed by "X" and the line holds no hard space.
struct ReferenceLine {
  std::string text;
  bool ends = false;
};
// The body must end with a whole line, because the inner loop stops only at an end byte and does
// not look at the file size.
std::vector<ReferenceLine> ReferenceCompiledLines(const std::string& file) {
  std::vector<ReferenceLine> out;
  size_t i = kChapterBodyOffset;
  while (i < file.size()) {
    std::string whole;
    uint8_t b;
    while ((b = UnshiftByte(static_cast<uint8_t>(file[i++]))) != LineEndByte) whole.push_back(static_cast<char>(b));
    ReferenceLine l;
    // The hard space and the last "#" are looked for in the whole line, before it is cut.
    // Searching the cut text would miss an end mark or a hard space beyond character 120.
    const bool hard = whole.find(static_cast<char>(HardSpace)) != std::string::npos;
    const size_t hash = whole.rfind('#');
    // The size check covers a "#" that is the last character of the line: nothing follows it, so
    // it ends nothing.
    l.ends = !hard && hash != std::string::npos && hash + 1 < whole.size() && whole[hash + 1] == 'X';
    l.text = whole.substr(0, kMaxLineLength);
    std::replace(l.text.begin(), l.text.end(), static_cast<char>(HardSpace), ' ');
    out.push_back(l);
  }
  return out;
}

TEST_F(ChapterTest, CompiledReaderReadsAsTheFormatDefines) {
  const std::string hs(1, static_cast<char>(HardSpace));
  // One line in four holds a hard space, somewhere in it.
  std::vector<std::string> lines = AwkwardLines("#X#Xab ~", 1500);
  // The position runs from 0 to the length of the line, both included, so the hard space can also
  // stand first or last. An empty line gives i * 7 % 1 = 0, which is a valid place to insert. None
  // of these lines may end the chapter.
  for (size_t i = 0; i < lines.size(); i += 4) lines[i].insert(i * 7 % (lines[i].size() + 1), hs);
  const std::string file = CompileForTest(lines);
  // The file has to span several read buffers, so that lines, and the pairs "#" and "X", can fall
  // across a refill.
  ASSERT_GT(file.size(), 3 * ByteFile::kDefaultBuffer);
  lesson.Write("awkward.bin", file);
  const std::vector<ReferenceLine> expected = ReferenceCompiledLines(file);
  // Both lists must match in length, since the loop below uses one index for the two.
  ASSERT_EQ(expected.size(), lines.size());
  ASSERT_TRUE(Start("awkward"));
  size_t ends = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + lines[i]);
    // Many of these lines end the chapter, so the flag is cleared before each read to show what
    // that one line does.
    s.ChapterDone = false;
    ReadScriptLine(s);
    ASSERT_EQ(s.CurrentLine, expected[i].text);
    ASSERT_EQ(s.ChapterDone, expected[i].ends);
    ends += expected[i].ends;
  }
  EXPECT_GT(ends, 10u) << "the lines end the chapter often enough to test it";
  EXPECT_LT(ends, expected.size() - 10) << "and leave it running often enough";
  // The last line used up the file exactly. Running out is an error in the compiled form, not an
  // end of the chapter as in the text form.
  EXPECT_EQ(CodeOf([&] { ReadScriptLine(s); }), ioerr::ReadPastEnd);
}

TEST_F(ChapterTest, TextReaderReadsEveryLineEndAcrossTheFile) {
  const std::vector<std::string> lines = AwkwardLines("ab%#~", 3000);
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::string file;
  // The order of the three ends matters. A line after a lone CR ends in CR LF, so even when that
  // line is empty the CR is followed by another CR. Were it followed by LF, the two would read as
  // one line end and a line would be lost.
  for (size_t i = 0; i < lines.size(); ++i) file += lines[i] + ends[i % 3];
  ASSERT_GT(file.size(), 3 * ByteFile::kDefaultBuffer);
  lesson.Write("awkward.chp", file);
  ASSERT_TRUE(Start("awkward"));
  for (size_t i = 0; i < lines.size(); ++i) {
    ReadScriptLine(s);
    ASSERT_EQ(s.CurrentLine, lines[i].substr(0, kMaxLineLength)) << "line " << i + 1;
  }
  EXPECT_FALSE(s.ChapterDone);
  // The last line was read without ending the chapter, although nothing follows it; only the next
  // read finds the end of the file and sets the flag.
  ReadScriptLine(s);
  EXPECT_TRUE(s.ChapterDone);
}

TEST_F(ChapterTest, TextChapterEndsAtTheEndOfItsFile) {
  lesson.Write("noend.chp", "first\r\nlast");
  ASSERT_TRUE(Start("noend"));
  EXPECT_EQ(Next(), "first");
  EXPECT_EQ(Next(), "last");
  EXPECT_FALSE(s.ChapterDone) << "the last real line is dispatched as any other";
  EXPECT_EQ(Next(), "");
  EXPECT_TRUE(s.ChapterDone);
}

TEST_F(ChapterTest, TextChapterEndsAtByte26) {
  // Byte 26 stands at the start of the third line, so that read gives an empty line and ends the
  // chapter, and the text behind it is not returned.
  lesson.Write("dos.chp", "one\r\ntwo\r\n\x1a" "#T junk after the mark\r\n");
  ASSERT_TRUE(Start("dos"));
  EXPECT_EQ(ReadToEnd(), (std::vector<std::string>{"one", "two", ""}));
}

TEST_F(ChapterTest, ReadingPastTheCompiledBodyIsRuntimeError100) {
  // One whole line, then five encoded characters without an end byte. The file ends while the
  // reader is still looking for that byte.
  lesson.Write("cut.bin", CompileForTest({"whole"}) + EncodeLine("no end byte").substr(0, 5));
  ASSERT_TRUE(Start("cut"));
  EXPECT_EQ(Next(), "whole");
  EXPECT_EQ(CodeOf([&] { ReadScriptLine(s); }), ioerr::ReadPastEnd);
}

TEST_F(ChapterTest, ReadingAClosedChapterIsRuntimeError103) {
  lesson.Write("c.bin", CompileForTest({"x"}));
  lesson.Write("t.chp", "x\r\n");
  for (const char* name : {"c", "t"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Start(name));
    // The two forms read through different members, DataFile and ChapterText, but once closed both
    // must raise the same error.
    CloseChapter(s);
    EXPECT_EQ(CodeOf([&] { ReadScriptLine(s); }), ioerr::FileNotOpen);
  }
}

// --- The compiled header ------------------------------------------------------

TEST_F(ChapterTest, HeaderWithoutQuestions) {
  RawHeader h;
  h.pageCount = 2;
  h.pages = {1111, 1122};
  // q is the highest question number and not a count: -1 means no question records, 0 means one, 9
  // means ten.
  h.q = -1;
  // This entry and page 3 lie outside what the header holds and must come out as zero, so opening
  // has to clear the tables and not just write the entries it reads.
  s.QuestionTable[4].qOffset = 99;  // left from an earlier chapter
  s.PageTable[3] = 77;
  lesson.Write("q.bin", BuildCompiled(h, EncodeLine("body")));
  ASSERT_TRUE(Start("q"));
  EXPECT_EQ(s.PageTable[1], 1111);
  EXPECT_EQ(s.PageTable[2], 1122);
  EXPECT_EQ(s.PageTable[3], 0);
  EXPECT_EQ(s.QuestionTable[4].qOffset, 0);
  EXPECT_EQ(Next(), "body");
}

TEST_F(ChapterTest, HeaderWithQuestionZeroOnly) {
  RawHeader h;
  h.q = 0;
  h.qOffsets = {1200};
  // Offsets are signed, and the header reader stores them as they are, without checking them
  // against the file.
  h.cOffsets = {-5};
  h.answers = {RawAnswerList{2, {1300, 1400}}};
  // The bytes between the header and the body are ignored whatever they are.
  std::string file = BuildCompiled(h);
  // Byte 40 lies behind this short header. Filled with encoded end bytes, the gap would read as
  // empty lines if reading began there and not at the body offset, and Next would not give "body".
  for (size_t i = 40; i < file.size(); ++i) file[i] = static_cast<char>(ShiftByte(LineEndByte));
  lesson.Write("q0.bin", file + EncodeLine("body"));
  ASSERT_TRUE(Start("q0"));
  const QuestionRecord& r = s.QuestionTable[0];
  EXPECT_EQ(r.qOffset, 1200);
  EXPECT_EQ(r.cOffset, -5);
  EXPECT_EQ(r.answerCount, 2);
  EXPECT_EQ(r.answers[1], 1300);
  EXPECT_EQ(r.answers[2], 1400);
  EXPECT_EQ(s.QuestionTable[1].answerCount, 0);
  EXPECT_EQ(Next(), "body");
}

TEST_F(ChapterTest, QuestionLabelsGiveOffsetsBehindThem) {
  lesson.Write("branch.bin", CompileForTest({"intro", "@Q2", "Which?", "#QM,A,2,2", "one", "two", "@1",
                                             "branch one", "@2", "branch two", "@C2", "after"}));
  ASSERT_TRUE(Start("branch"));
  const QuestionRecord& r = s.QuestionTable[2];
  ASSERT_EQ(r.answerCount, 2);
  struct Case {
    int32_t offset;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{{r.qOffset, "Which?"}, {r.answers[1], "branch one"},
                                         {r.answers[2], "branch two"}, {r.cOffset, "after"}}) {
    SCOPED_TRACE(c.line);
    // The stored offsets are positions in the whole file, each at the line after its label:
    // qOffset leads to "Which?", not to "@Q2".
    s.DataFile.Seek(c.offset);
    EXPECT_EQ(Next(), c.line);
  }
}

TEST_F(ChapterTest, HeadersBeyondTheTablesAreRefused) {
  struct Case {
    std::string what;
    RawHeader header;
  };
  // Each header goes one step past one limit: 150 pages, question number 9, six answers to a
  // question.
  RawHeader pages;
  pages.pageCount = 151;
  pages.pages.assign(151, 1100);
  RawHeader questions;
  questions.q = 10;
  questions.qOffsets.assign(11, 1100);
  questions.cOffsets.assign(11, 1100);
  questions.answers.assign(11, RawAnswerList{});
  RawHeader answers;
  answers.q = 1;
  answers.qOffsets = {1100, 1100};
  answers.cOffsets = {1100, 1100};
  // Question 0 has the six answers allowed and question 1 has seven, so the header turns out to be
  // too large only after a good record has been read.
  answers.answers = {RawAnswerList{6, std::vector<int32_t>(6, 1100)}, RawAnswerList{7, std::vector<int32_t>(7, 1100)}};
  const std::vector<Case> cases = {{"151 pages", pages}, {"Q = 10", questions}, {"K = 7", answers}};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console.delays.clear();
    console.atDelay.clear();
    // Values that no header here contains. They must survive the refusal, so the whole header has
    // to be checked before the lesson's tables are cleared or filled.
    s.PageTable[1] = 4242;
    s.QuestionTable[0].qOffset = 4343;
    lesson.Write("big.bin", BuildCompiled(c.header, EncodeLine("body")));
    EXPECT_FALSE(Start("big"));
    EXPECT_TRUE(s.ChapterDone);
    EXPECT_FALSE(s.DataFile.IsOpen());
    EXPECT_EQ(s.PageTable[1], 4242) << "a refused header leaves the tables alone";
    EXPECT_EQ(s.QuestionTable[0].qOffset, 4343);
    ExpectMessage("ERROR - The file is not in the correct format.");
  }
}

TEST_F(ChapterTest, TheLargestHeaderFits) {
  RawHeader h;
  h.pageCount = 150;
  h.pages.assign(150, 1100);
  h.q = 9;
  h.qOffsets.assign(10, 1100);
  h.cOffsets.assign(10, 1100);
  h.answers.assign(10, RawAnswerList{6, std::vector<int32_t>(6, 1100)});
  // The last entries get values of their own, so an index that is off by one shows. The tables
  // count pages and answers from 1: pages[149] becomes PageTable[150], and offsets[5] becomes
  // answers[6].
  h.pages[149] = 1234;
  h.answers[9].offsets[5] = 4321;
  lesson.Write("max.bin", BuildCompiled(h, EncodeLine("body")));
  ASSERT_TRUE(Start("max"));
  EXPECT_EQ(s.PageTable[150], 1234);
  EXPECT_EQ(s.QuestionTable[9].answers[6], 4321);
  EXPECT_EQ(Next(), "body");
}

TEST_F(ChapterTest, TruncatedCompiledFilesAreRuntimeError100) {
  RawHeader shortTable;
  shortTable.pageCount = 3;
  shortTable.pages = {1100, 1100};  // one entry missing and no padding
  shortTable.pad = false;
  RawHeader shortBody;  // a whole header, but the file ends before the body offset
  shortBody.pad = false;

  struct Case {
    std::string what, bytes;
  };
  // The signature literal is split after \x03 because "C" is a hex digit and would otherwise be
  // taken into the escape.
  const std::vector<Case> cases = {
      {"page table cut", BuildCompiled(shortTable)},
      {"Q missing", std::string("\x03" "CHP", 4) + '\0'},
      {"before the body", BuildCompiled(shortBody) + std::string(300, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lesson.Write("trunc.bin", c.bytes);
    s.ChapterDone = false;
    s.FileName = "trunc";
    LocateChapter(s);
    // Only opening runs inside CodeOf, so an error while locating cannot pass for the expected
    // one. A file that is cut short raises an error, unlike an oversized header, which gets the
    // message on the screen.
    EXPECT_EQ(CodeOf([&] { OpenChapter(s); }), ioerr::ReadPastEnd);
  }
}

// --- Going back a page ----------------------------------------------------------

const std::vector<std::string> kPages = {"page 1", "%", "page 2", "%", "page 3a", "page 3b", "%", "page 4", "#X"};

std::string TextOf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

TEST_F(ChapterTest, PageBackInBothForms) {
  lesson.Write("pc.bin", CompileForTest(kPages));
  lesson.Write("pt.chp", TextOf(kPages));
  for (const char* name : {"pc", "pt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Start(name));
    ReadUntil("page 3b");
    ASSERT_EQ(s.PageCount, 2);
    // Two marks have been passed, so this is page 3. Going back puts the reader just behind the
    // first mark and lowers the count to 1; reading over the second mark brings it to 2 again.
    PageBack(s);
    EXPECT_EQ(s.PageCount, 1);
    EXPECT_FALSE(s.ChapterDone);
    EXPECT_EQ(Next(), "page 2");
    EXPECT_EQ(Next(), "%");
    EXPECT_EQ(s.PageCount, 2) << "the mark is counted once again, not twice";
    EXPECT_EQ(Next(), "page 3a");
    EXPECT_EQ(Next(), "page 3b");
    EXPECT_EQ(Next(), "%");
    EXPECT_EQ(Next(), "page 4");
    PageBack(s);
    EXPECT_EQ(s.PageCount, 2);
    EXPECT_EQ(Next(), "page 3a");
    CloseChapter(s);
  }
}

TEST_F(ChapterTest, PageBackOnTheFirstPagesChangesNothing) {
  lesson.Write("pc.bin", CompileForTest(kPages));
  lesson.Write("pt.chp", TextOf(kPages));
  for (const char* name : {"pc", "pt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Start(name));
    EXPECT_EQ(Next(), "page 1");
    PageBack(s);  // PageCount 0
    EXPECT_EQ(s.PageCount, 0);
    EXPECT_EQ(Next(), "%");
    // With one mark counted the reader is already on page 2, and PageBack leaves it there: it does
    // not return to page 1.
    PageBack(s);  // PageCount 1
    EXPECT_EQ(s.PageCount, 1);
    EXPECT_EQ(Next(), "page 2");
    CloseChapter(s);
  }
}

TEST_F(ChapterTest, TextPageBackWithTooFewExactMarksStartsOver) {
  // The dispatcher counts "% two" as a page mark, the search only exact
  // "%" lines: the first of those is the second mark, so going back from
  // page 3 starts page 3 over with one page counted.
  lesson.Write("marks.chp", TextOf({"one", "% two", "two", "%", "three", "#X"}));
  ASSERT_TRUE(Start("marks"));
  ReadUntil("three");
  ASSERT_EQ(s.PageCount, 2);
  PageBack(s);
  EXPECT_EQ(s.PageCount, 1);
  EXPECT_EQ(Next(), "three");

  // Going back from a count of 5 means finding the fourth exact "%" line. The file has one, so the
  // search runs out and the chapter starts again from its first line with no page counted.
  s.PageCount = 5;  // more pages than exact marks in the file
  PageBack(s);
  EXPECT_EQ(s.PageCount, 0);
  EXPECT_FALSE(s.ChapterDone) << "the search reaching the end does not end the chapter";
  EXPECT_EQ(Next(), "one");
}

TEST_F(ChapterTest, CompiledPageBackWithoutATableEntryStays) {
  lesson.Write("pc.bin", CompileForTest(kPages));
  ASSERT_TRUE(Start("pc"));
  EXPECT_EQ(Next(), "page 1");
  // kPages has three marks, so a count of 5 has no table entry to go back to. The counts 152 and
  // 60000 lie past the 150 entries and must be turned away before they are used as an index.
  for (uint16_t count : {uint16_t{5}, uint16_t{152}, uint16_t{60000}}) {
    SCOPED_TRACE(count);
    s.PageCount = count;
    PageBack(s);
    EXPECT_EQ(s.PageCount, count);
  }
  // The mark after "page 1" comes next, so the position in the file has not moved either.
  EXPECT_EQ(Next(), "%");
}

TEST_F(ChapterTest, PageBackReopensTheChapterItRuns) {
  // FileName is scratch for other readers; the chapter's own file is used.
  lesson.Write("pc.bin", CompileForTest(kPages));
  ASSERT_TRUE(Start("pc"));
  ReadUntil("page 3a");
  s.FileName = "QUIZ.QIZ";
  PageBack(s);
  EXPECT_EQ(Next(), "page 2");

  std::filesystem::remove(lesson.Dir() / "pc.bin");
  // Reading goes on in the file that is already open, up to a count of 2. At a count of 1 PageBack
  // would change nothing; here it has to open the chapter by its path again, and finds it gone.
  ReadUntil("page 3a");
  EXPECT_EQ(CodeOf([&] { PageBack(s); }), ioerr::FileNotFound);
}

TEST_F(ChapterTest, LessonFilesAreNeverWritten) {
  const std::string compiled = CompileForTest(kPages);
  const std::string text = TextOf(kPages);
  auto pc = lesson.Write("pc.bin", compiled);
  lesson.Write("pt.chp", text);
  // Taken before the chapters are opened. Comparing the contents alone would not notice a file
  // rewritten with the same bytes.
  auto before = std::filesystem::last_write_time(pc);
  for (const char* name : {"pc", "pt"}) {
    ASSERT_TRUE(Start(name));
    ReadUntil("page 4");
    PageBack(s);
    ReadToEnd();
    CloseChapter(s);
  }
  EXPECT_EQ(lesson.Read("pc.bin"), compiled);
  EXPECT_EQ(lesson.Read("pt.chp"), text);
  EXPECT_EQ(std::filesystem::last_write_time(pc), before);
}

// --- Typed files ----------------------------------------------------------------

TEST_F(ChapterTest, OpenTypedFileFindsChecksAndReports) {
  lesson.Write("animals.qiz", std::string("\x03" "QIZ", 4) + "data");
  lesson.Write("wrong.qiz", std::string("\x03" "TST", 4) + "data");
  lesson.Write("short.qiz", "\x03Q");

  ASSERT_TRUE(OpenTypedFile(s, "ANIMALS.QIZ", kind::Quiz));
  EXPECT_FALSE(s.ChapterDone);
  // The check leaves the file open just behind the four signature bytes, ready for the caller to
  // read the data, and closing it is then up to the caller.
  EXPECT_EQ(s.DataFile.Position(), 4);
  EXPECT_EQ(s.DataFile.ReadByte(), 'd');
  s.DataFile.Close();
  EXPECT_TRUE(console.delays.empty());

  EXPECT_FALSE(OpenTypedFile(s, "wrong.qiz", kind::Quiz));
  EXPECT_TRUE(s.ChapterDone);
  EXPECT_FALSE(s.DataFile.IsOpen());
  ExpectMessage("ERROR - The file is not in the correct format.");

  console.delays.clear();
  console.atDelay.clear();
  s.ChapterDone = false;
  EXPECT_FALSE(OpenTypedFile(s, "PLANTS.QIZ", kind::Quiz));
  EXPECT_TRUE(s.ChapterDone);
  // The message gives the name as it was passed, extension included, while a missing chapter is
  // reported by its base name.
  ExpectMessage("ERROR - Unable to find the file PLANTS.QIZ.");

  // Two bytes cannot hold a signature, so the read itself fails and no message is shown.
  EXPECT_EQ(CodeOf([&] { OpenTypedFile(s, "short.qiz", kind::Quiz); }), ioerr::ReadPastEnd);
  EXPECT_TRUE(s.notes.empty());

  // A directory of the name counts as missing, and a note says why.
  std::filesystem::create_directory(lesson.Dir() / "trees.qiz");
  s.ChapterDone = false;
  EXPECT_FALSE(OpenTypedFile(s, "TREES.QIZ", kind::Quiz));
  EXPECT_TRUE(s.ChapterDone);
  EXPECT_EQ(s.notes, std::vector<std::string>{"TREES.QIZ is a directory, not a lesson file: it counts as missing"});
}

TEST_F(ChapterTest, MessagesUseTheCurrentColours) {
  tk.SetMessageColours(14, 1);
  ReportMissingFile(s, std::string(300, 'n'));
  ASSERT_EQ(console.atDelay.size(), 1u);
  const TextScreen& shown = console.atDelay[0];
  EXPECT_EQ(shown.At(1, 1).ch, 'E');
  EXPECT_EQ(shown.At(1, 1).attr, MakeAttr(14, 1));
  EXPECT_EQ(tk.Screen().At(1, 1).attr, MakeAttr(14, 1)) << "cleared in the message colours";
  // A name longer than 255 characters is cut to 255 (the message wraps).
  std::string all;
  // The rows are joined without breaks, so a name that wraps is found in one piece. The message
  // has 32 characters before the name, 255 of the name and the full stop, 288 in all, and so runs
  // over several rows.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) all.push_back(static_cast<char>(shown.At(col, row).ch));
  }
  EXPECT_NE(all.find(std::string(255, 'n') + "."), std::string::npos);
  EXPECT_EQ(all.find(std::string(256, 'n')), std::string::npos);
}

}  // namespace
}  // namespace quill
