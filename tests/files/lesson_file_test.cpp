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
  // The folder's listing chooses as the lookup on disk does, asked twice
  // (the second time from the listing alone).
  LessonFolder folder;
  for (int pass = 0; pass < 3; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE("query \"" + c.query + "\", pass " + std::to_string(pass));
      auto found = pass == 0 ? FindLessonFile(lesson.Dir(), c.query) : folder.Find(lesson.Dir(), c.query);
      if (c.found.empty()) {
        EXPECT_FALSE(found.has_value()) << found->string();
      } else {
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, lesson.Dir() / c.found);
      }
    }
  }
}

TEST(LessonFolder, FilesAddedOrRemovedAfterTheListingAreSeen) {
  TempLesson lesson;
  lesson.Write("FIRST.CHP", "x");
  LessonFolder folder;
  ASSERT_TRUE(folder.Find(lesson.Dir(), "first.chp").has_value());  // listed now
  EXPECT_FALSE(folder.Find(lesson.Dir(), "later.chp").has_value());

  lesson.Write("Later.Chp", "x");  // in other letters: only a new listing finds it
  auto later = folder.Find(lesson.Dir(), "LATER.CHP");
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->filename(), "Later.Chp");

  // An exact name is found even when the folder's time does not move.
  const auto stamp = std::filesystem::last_write_time(lesson.Dir());
  lesson.Write("exact.bin", "x");
  std::filesystem::last_write_time(lesson.Dir(), stamp);
  EXPECT_TRUE(folder.Find(lesson.Dir(), "exact.bin").has_value());

  // A removed file counts as missing; one of the same name in other letters
  // that is left is found instead.
  lesson.Write("first.chp", "x");
  std::filesystem::remove(lesson.Dir() / "FIRST.CHP");
  auto first = folder.Find(lesson.Dir(), "FIRST.CHP");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->filename(), "first.chp");
  std::filesystem::remove(lesson.Dir() / "first.chp");
  EXPECT_FALSE(folder.Find(lesson.Dir(), "FIRST.CHP").has_value());

  // Another folder is listed afresh.
  TempLesson other;
  other.Write("OTHER.MNU", "x");
  EXPECT_TRUE(folder.Find(other.Dir(), "other.mnu").has_value());
  EXPECT_FALSE(folder.Find(other.Dir(), "later.chp").has_value());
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
  for (size_t buffer : {size_t{1}, size_t{2}, size_t{3}, ByteFile::kDefaultBuffer}) {
    SCOPED_TRACE("buffer " + std::to_string(buffer));
    TempLesson lesson;
    ByteFile f(buffer);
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
}

// Reads of every size from every position, over buffers of every size,
// give the file's bytes; a failed read consumes nothing.
TEST(ByteFile, ReadsAcrossTheBufferGiveTheFile) {
  TempLesson lesson;
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 7 + 3));
  auto path = lesson.Write("b.bin", bytes);
  for (size_t buffer : {size_t{1}, size_t{4}, size_t{7}, size_t{64}, ByteFile::kDefaultBuffer}) {
    ByteFile f(buffer);
    f.Open(path);
    for (size_t at : {size_t{0}, size_t{5}, size_t{63}, size_t{64}, size_t{250}}) {
      for (size_t n : {size_t{1}, size_t{3}, size_t{50}, size_t{130}}) {
        SCOPED_TRACE("buffer " + std::to_string(buffer) + ", " + std::to_string(n) + " at " + std::to_string(at));
        f.Seek(static_cast<int64_t>(at));
        if (at + n > bytes.size()) {
          EXPECT_EQ(CodeOf([&] { f.Read(n); }), ioerr::ReadPastEnd);
          EXPECT_EQ(f.Position(), static_cast<int64_t>(at));
          continue;
        }
        auto got = f.Read(n);
        EXPECT_EQ(std::string(got.begin(), got.end()), bytes.substr(at, n));
        if (at + n < bytes.size())
          EXPECT_EQ(f.ReadByte(), static_cast<uint8_t>(bytes[at + n]));
        else
          EXPECT_TRUE(f.AtEnd());
      }
    }
  }
}

// The size is the file's size when it was opened: a file cut short while
// it is read fails the read that finds it shorter, as a read past its end.
TEST(ByteFile, AFileCutShortWhileOpenFailsItsRead) {
  TempLesson lesson;
  auto path = lesson.Write("cut.bin", std::string(100, 'a'));
  ByteFile f(16);
  f.Open(path);
  EXPECT_EQ(f.ReadByte(), 'a');
  std::filesystem::resize_file(path, 20);
  EXPECT_EQ(f.Size(), 100);
  f.Seek(50);
  EXPECT_EQ(CodeOf([&] { f.ReadByte(); }), ioerr::ReadPastEnd);
  TextFile t(16);
  t.Open(lesson.Write("cut.chp", std::string(100, 'a') + "\n"));
  std::filesystem::resize_file(lesson.Dir() / "cut.chp", 10);
  EXPECT_EQ(CodeOf([&] { t.ReadLine(120); }), ioerr::ReadPastEnd);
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

// Buffers smaller than a line make every line end, CR LF pair and byte 26
// fall across the edge of what the handle holds.
const std::vector<size_t> kBufferSizes = {1, 2, 3, 5, ByteFile::kDefaultBuffer};

TEST(TextFile, LineEndsAndTheEndOfFileMark) {
  TempLesson lesson;
  for (size_t buffer : kBufferSizes) {
    for (const LineEndCase& c : LineEndCases()) {
      SCOPED_TRACE("buffer " + std::to_string(buffer) + ", " + testing::PrintToString(c.bytes));
      TextFile f(buffer);
      f.Open(lesson.Write("t.chp", c.bytes));
      EXPECT_EQ(AllLines(f), c.lines);
      EXPECT_EQ(f.ReadLine(120), "") << "reading at the end gives an empty line";
    }
  }
}

// Going back to where a line started reads the same lines again, whatever
// the handle read in between.
TEST(TextFile, SeekingBackToALineReadsItAgain) {
  TempLesson lesson;
  const std::string bytes = "one\r\ntwo\rthree\nfour\r\n" + std::string(300, 'x') + "\nlast\x1a" "hidden\n";
  for (size_t buffer : kBufferSizes) {
    SCOPED_TRACE("buffer " + std::to_string(buffer));
    TextFile f(buffer);
    f.Open(lesson.Write("s.chp", bytes));
    std::vector<int64_t> starts;
    std::vector<std::string> lines;
    while (!f.AtEnd()) {
      starts.push_back(f.Position());
      lines.push_back(f.ReadLine(120));
    }
    ASSERT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", std::string(120, 'x'), "last"}));
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 5, 9, 15, 21, 322}));
    for (size_t i : {size_t{3}, size_t{0}, size_t{5}, size_t{1}}) {
      f.Seek(starts[i]);
      std::vector<std::string> again;
      while (!f.AtEnd()) again.push_back(f.ReadLine(120));
      EXPECT_EQ(again, std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end()));
    }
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

namespace quill {
namespace {

// The rest of an over-long line is skipped a buffer at a time, with the
// step called between: a reader can stop in the middle of the line.
TEST(TextFile, AnOverLongLineIsSkippedInSteps) {
  TempLesson dir;
  const auto path = dir.Write("LONG.CHP", "first\r\n" + std::string(1 << 20, 'x') + "\r\nlast\r\n");
  TextFile text(64 * 1024);
  int steps = 0;
  text.OnSkipStep([&steps] { ++steps; });
  text.Open(path);
  std::string line;
  text.ReadLine(120, line);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(steps, 0);
  text.ReadLine(120, line);
  EXPECT_EQ(line, std::string(120, 'x'));
  EXPECT_GE(steps, 15);
  EXPECT_LE(steps, 17);
  text.ReadLine(120, line);
  EXPECT_EQ(line, "last");
  // A step that throws ends the read there.
  text.OnSkipStep([] { throw std::runtime_error("stopped"); });
  text.Seek(0);
  text.ReadLine(120, line);
  EXPECT_THROW(text.ReadLine(120, line), std::runtime_error);
}

}  // namespace
}  // namespace quill
