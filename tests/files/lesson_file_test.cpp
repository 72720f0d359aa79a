// The file layer: case-blind lookup, the checked byte handle, the text
// handle's line ends and the kind signature.
#include "files/lesson_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/chapter_writer.h"
#include "support/error_code.h"

namespace quill {
namespace {

using test::TempLesson;

using test::CodeOf;

TEST(FindLessonFile, MatchesExactlyFirstThenBlindToCase) {
  TempLesson lesson;
  for (const char* name : {"$YK.BIN", "Screens.Scr", "animals.qiz", "exact.txt", "EXACT.TXT", "Mixed.Mnu"})
    lesson.Write(name, "x");
  std::filesystem::create_directory(lesson.Dir() / "folder.chp");

  struct Case {
    std::string query;
    std::string found;  // "" for none
  };
  const std::vector<Case> cases = {
      {"$yk.bin", "$YK.BIN"},
      {"$YK.BIN", "$YK.BIN"},
      {"SCREENS.SCR", "Screens.Scr"},
      {"ANIMALS.QIZ", "animals.qiz"},
      {"exact.txt", "exact.txt"},
      {"EXACT.TXT", "EXACT.TXT"},
      {"Exact.Txt", "EXACT.TXT"},  // two candidates: the first in name order
      {"C:\\LESSONS\\mixed.mnu", "Mixed.Mnu"},
      {"a/b/MIXED.MNU", "Mixed.Mnu"},
      {"../animals.qiz", "animals.qiz"},  // only the name part: never outside the folder
      {"folder.chp", ""},                  // a directory is no lesson file
      {"missing.bin", ""},
      {"", ""},
      {"..", ""},
      {"C:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("query \"" + c.query + "\"");
    auto found = FindLessonFile(lesson.Dir(), c.query);
    if (c.found.empty()) {
      EXPECT_FALSE(found.has_value()) << found->string();
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, lesson.Dir() / c.found);
    }
  }
}

TEST(FindLessonFile, MissingFolderFindsNothingAndEmptyMeansHere) {
  EXPECT_FALSE(FindLessonFile("/nonexistent/quill/folder", "x.bin").has_value());
  TempLesson lesson;
  lesson.Write("HERE.CHP", "x");
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(lesson.Dir());
  auto found = FindLessonFile("", "here.chp");
  std::filesystem::current_path(old);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->filename(), "HERE.CHP");
}

TEST(ByteFile, ReadsLittleEndianSignedNumbers) {
  TempLesson lesson;
  auto path = lesson.Write("n.bin", std::string("\x34\x12\xFE\xFF\x78\x56\x34\x12\xFF\xFF\xFF\xFF\x07", 13));
  ByteFile f;
  f.Open(path);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Size(), 13);
  EXPECT_EQ(f.ReadInt16(), 0x1234);
  EXPECT_EQ(f.ReadInt16(), -2);
  EXPECT_EQ(f.ReadInt32(), 0x12345678);
  EXPECT_EQ(f.ReadInt32(), -1);
  EXPECT_FALSE(f.AtEnd());
  EXPECT_EQ(f.ReadByte(), 7);
  EXPECT_TRUE(f.AtEnd());
  f.Seek(4);
  EXPECT_EQ(f.Position(), 4);
  EXPECT_THAT(f.Read(2), testing::ElementsAre(0x78, 0x56));
}

TEST(ByteFile, EveryFailureHasItsNumber) {
  TempLesson lesson;
  auto path = lesson.Write("five.bin", "12345");
  std::filesystem::create_directory(lesson.Dir() / "dir.bin");

  ByteFile f;
  f.Open(path);
  EXPECT_EQ(CodeOf([&] { f.Seek(6); }), ioerr::ReadPastEnd);
  EXPECT_EQ(CodeOf([&] { f.Seek(-1); }), ioerr::ReadPastEnd);
  f.Seek(5);  // the end itself is a position
  EXPECT_EQ(CodeOf([&] { f.ReadByte(); }), ioerr::ReadPastEnd);
  f.Seek(3);
  EXPECT_EQ(CodeOf([&] { f.ReadInt32(); }), ioerr::ReadPastEnd);
  EXPECT_EQ(f.Position(), 3) << "a failed read consumes nothing";
  EXPECT_EQ(CodeOf([&] { f.Read(3); }), ioerr::ReadPastEnd);

  f.Close();
  f.Close();  // closing twice is harmless
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(CodeOf([&] { f.ReadByte(); }), ioerr::FileNotOpen);
  EXPECT_EQ(CodeOf([&] { f.Seek(0); }), ioerr::FileNotOpen);
  EXPECT_EQ(CodeOf([&] { f.Position(); }), ioerr::FileNotOpen);
  EXPECT_EQ(CodeOf([&] { f.AtEnd(); }), ioerr::FileNotOpen);

  EXPECT_EQ(CodeOf([&] { f.Open(lesson.Dir() / "none.bin"); }), ioerr::FileNotFound);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(CodeOf([&] { f.Open(lesson.Dir() / "dir.bin"); }), ioerr::AccessDenied);
  EXPECT_EQ(CodeOf([&] { f.Open("/dev/null"); }), ioerr::AccessDenied);
}

TEST(ByteFile, ReadUntilStopsOnTheByteAndLeavesItUnread) {
  TempLesson lesson;
  ByteFile f;
  EXPECT_EQ(CodeOf([&] { f.ReadUntil('x'); }), ioerr::FileNotOpen);
  f.Open(lesson.Write("u.bin", std::string("ab\0c|\xff|d", 8)));
  auto text = [](std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); };
  EXPECT_EQ(text(f.ReadUntil('|')), std::string("ab\0c", 4));
  EXPECT_EQ(f.Position(), 4);
  EXPECT_EQ(text(f.ReadUntil('|')), "") << "standing on the byte reads nothing";
  EXPECT_EQ(f.ReadByte(), '|');
  EXPECT_EQ(text(f.ReadUntil('|')), "\xff");
  EXPECT_EQ(f.ReadByte(), '|');
  EXPECT_EQ(text(f.ReadUntil('|')), "d") << "no byte left: the rest of the file";
  EXPECT_TRUE(f.AtEnd());
  EXPECT_EQ(text(f.ReadUntil('|')), "");
  EXPECT_EQ(CodeOf([&] { f.ReadByte(); }), ioerr::ReadPastEnd);
  f.Open(lesson.Write("empty.bin", ""));
  EXPECT_EQ(text(f.ReadUntil(0)), "");
  EXPECT_EQ(CodeOf([&] { f.ReadByte(); }), ioerr::ReadPastEnd);
}

TEST(ByteFile, ReopenAfterTheFileVanishedIsNotFound) {
  TempLesson lesson;
  auto path = lesson.Write("gone.bin", "abc");
  ByteFile f;
  f.Open(path);
  std::filesystem::remove(path);
  EXPECT_EQ(f.ReadByte(), 'a');  // the open handle still reads
  f.Close();
  EXPECT_EQ(CodeOf([&] { f.Open(path); }), ioerr::FileNotFound);
}

TEST(ReadKindSignature, LengthByteThreeThenThreeLetters) {
  TempLesson lesson;
  struct Case {
    std::string bytes;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {std::string("\x03" "CHP", 4) + "rest", "CHP"},
      {std::string("\x03" "MNU", 4), "MNU"},
      {std::string("\x03" "chp", 4), "chp"},
      {std::string("\x04" "CHP", 4), ""},
      {"#T Title\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(ReadKindSignature(lesson.Write("k.dat", c.bytes)), c.kind);
  }
  EXPECT_EQ(CodeOf([&] { ReadKindSignature(lesson.Write("short.dat", "\x03" "CH")); }),
            ioerr::ReadPastEnd);
  EXPECT_EQ(CodeOf([&] { ReadKindSignature(lesson.Dir() / "none.dat"); }), ioerr::FileNotFound);
}

std::vector<std::string> AllLines(TextFile& f, size_t max = 120) {
  std::vector<std::string> lines;
  for (int guard = 0; !f.AtEnd() && guard < 1000; ++guard) lines.push_back(f.ReadLine(max));
  return lines;
}

struct LineEndCase {
  std::string bytes;
  std::vector<std::string> lines;
};

std::vector<LineEndCase> LineEndCases() {
  return {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
      {"\n", {""}},
      {"one\r\ntwo\x1a" "three\r\n", {"one", "two"}},
      {"\x1a" "hidden\n", {}},
      {"a\r\x1a\n", {"a"}},
      {"tab\there \x88\xff\x01 ~H|x|\n", {"tab\there \x88\xff\x01 ~H|x|"}},
      {"a\rb\nc\r\nd\n\re\r", {"a", "b", "c", "d", "", "e"}},
  };
}

TEST(TextFile, LineEndsAndTheEndOfFileMark) {
  TempLesson lesson;
  for (const LineEndCase& c : LineEndCases()) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    TextFile f;
    f.Open(lesson.Write("t.chp", c.bytes));
    EXPECT_EQ(AllLines(f), c.lines);
    EXPECT_EQ(f.ReadLine(120), "") << "reading at the end gives an empty line";
  }
}

// One handle reopened on file after file and one string read into again and
// again: nothing of the file before, nor of the line before, shows through.
TEST(TextFile, ReadingIntoAStringOnAReopenedHandle) {
  TempLesson lesson;
  TextFile f;
  std::string line(200, 'z');
  for (const LineEndCase& c : LineEndCases()) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    f.Open(lesson.Write("t.chp", c.bytes));
    std::vector<std::string> lines;
    for (int guard = 0; !f.AtEnd() && guard < 1000; ++guard) {
      f.ReadLine(120, line);
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines);
    line = "left over";
    f.ReadLine(120, line);
    EXPECT_EQ(line, "") << "reading at the end gives an empty line";
  }
  // Reopened part-way through, the file is read again from its start.
  f.Open(lesson.Write("t.chp", "one\rtwo\nthree\r\n"));
  f.ReadLine(120, line);
  f.Open(lesson.Write("u.chp", "\n\nx\r"));
  std::vector<std::string> lines;
  while (!f.AtEnd()) lines.push_back(f.ReadLine(120));
  EXPECT_EQ(lines, (std::vector<std::string>{"", "", "x"}));
  f.ReadLine(3, line);
  EXPECT_EQ(line, "");
  f.Open(lesson.Write("v.chp", std::string(150, 'a') + "\nb"));
  f.ReadLine(120, line);
  EXPECT_EQ(line, std::string(120, 'a'));
  f.ReadLine(120, line);
  EXPECT_EQ(line, "b");
}

TEST(TextFile, OverLongLinesKeepTheirStart) {
  TempLesson lesson;
  std::string exact(120, 'e');
  std::string longer = std::string(120, 'a') + std::string(30, 'b');
  TextFile f;
  f.Open(lesson.Write("long.chp", exact + "\r\n" + longer + "\r\nnext\r\n" + longer));
  EXPECT_EQ(AllLines(f), (std::vector<std::string>{exact, std::string(120, 'a'), "next",
                                                   std::string(120, 'a')}));
}

TEST(TextFile, ClosedOrMissing) {
  TempLesson lesson;
  TextFile f;
  EXPECT_EQ(CodeOf([&] { f.ReadLine(120); }), ioerr::FileNotOpen);
  EXPECT_EQ(CodeOf([&] { f.AtEnd(); }), ioerr::FileNotOpen);
  EXPECT_EQ(CodeOf([&] { f.Open(lesson.Dir() / "none.chp"); }), ioerr::FileNotFound);
  f.Open(lesson.Write("x.chp", "x\n"));
  f.Close();
  EXPECT_EQ(CodeOf([&] { f.ReadLine(120); }), ioerr::FileNotOpen);
}

}  // namespace
}  // namespace quill
