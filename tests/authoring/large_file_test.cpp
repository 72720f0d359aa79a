// quillmark info and lint on chapters far larger than memory, as sparse
// files: they read them through a buffer, in order, so their memory does not
// grow with their size; compile and decompile streaming a large chapter.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "authoring/authoring_support.h"
#include "files/line_codec.h"
#include "support/chapter_writer.h"
#include "support/measured_run.h"

namespace quill::test {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr long kMemoryBoundKb = 256 * 1024;
// How large a chapter lint reads through.
constexpr uint64_t kLintedSize = kReadThroughSize;
// What lint's peak memory may grow by from a chapter of 1 MB to the large one.
constexpr long kGrowthBoundKb = 32 * 1024;

TEST(LargeFiles, InfoDescribesA2GBChapterInLittleMemory) {
  const std::string end(1, static_cast<char>(ShiftByte(LineEndByte)));
  struct Case {
    const char* file;
    std::string head;
    std::string tail;
    std::vector<std::string> said;
  };
  // A line of 2 GB between a few ordinary lines.
  const std::vector<Case> cases = {
      {"big.chp", "#EF\r\n%\r\nhello\r\n", "\r\n#W\r\n#X\r\n",
       {"big.chp: text chapter", "6 lines: 2 text, 1 page marks", "#E x1 #W x1 #X x1"}},
      {"big.bin", CompileForTest({"#EF", "%", "hello"}), end + EncodeLine("#W") + EncodeLine("#X"),
       {"big.bin: compiled chapter (CHP), 2147483648 bytes", "6 lines: 2 text, 1 page marks",
        "#E x1 #W x1 #X x1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempLesson lesson;
    WriteSparseFile(lesson.Dir() / c.file, c.head, 2 * kGiB, c.tail);
    MeasuredRun run = RunMeasured({QUILLMARK_BIN, "info", (lesson.Dir() / c.file).string()});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const auto& s : c.said) EXPECT_NE(run.out.find(s), std::string::npos) << s << "\n" << run.out;
    EXPECT_LT(run.peakRssKb, kMemoryBoundKb);
  }
}

TEST(LargeFiles, LintChecksALargeChapterInMemoryThatDoesNotGrowWithItsSize) {
  const std::string end(1, static_cast<char>(ShiftByte(LineEndByte)));
  const std::string small = "#EF\r\n%\r\nhello\r\n#W\r\n#X\r\n";
  struct Case {
    const char* name;
    const char* file;  // the large one
    std::string head;
    std::string tail;
    const char* besideIt;  // a small chapter written beside it, or ""
    std::string besideBytes;
    std::string said;  // at the large size; "%" stands for the size
  };
  // A line as long as the file between a few ordinary lines, with a question
  // after it whose labels lie at the end; a compiled chapter beside a text
  // form too large to compile in memory.
  const std::vector<Case> cases = {
      {"text", "$yk.chp", "#EF\r\n%\r\nhello\r\n", "\r\n#QM,A,1,2\r\none\r\ntwo\r\n#W\r\n@1\r\n@2\r\n@C1\r\n#X\r\n", "", "",
       "$yk.chp:4:1: warning: the line has"},
      {"compiled", "$yk.bin", CompileForTest({"#EF", "%", "hello"}), end + EncodeLine("#W") + EncodeLine("#X"), "", "",
       "$yk.bin:4:1: warning: the line has"},
      {"text form of a compiled chapter", "$yk.chp", "#EF\r\nhello\r\n", "\r\n#W\r\n#X\r\n", "$yk.bin",
       CompileForTest({"#EF", "hello", "#W", "#X"}), "$yk.bin: warning: not compared with $yk.chp: it is over 16 MB"},
  };
  for (const Case& c : cases) {
    long peakKb[2] = {0, 0};
    for (uint64_t size : {kMiB, kLintedSize}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " bytes");
      TempLesson lesson;
      WriteSparseFile(lesson.Dir() / c.file, c.head, size, c.tail);
      if (*c.besideIt) lesson.Write(c.besideIt, c.besideBytes);
      MeasuredRun run = RunMeasured({QUILLMARK_BIN, "lint", lesson.Dir().string()});
      EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
      if (size > 16 * kMiB) {
        EXPECT_NE(run.out.find(c.said), std::string::npos) << c.said << "\n" << run.out;
      }
      EXPECT_EQ(run.out.find("no label"), std::string::npos) << run.out;
      peakKb[size == kMiB ? 0 : 1] = run.peakRssKb;
    }
    EXPECT_LT(peakKb[1], peakKb[0] + kGrowthBoundKb) << c.name << ": " << peakKb[0] << " kB for 1 MB, " << peakKb[1]
                                                    << " kB for " << kLintedSize << " bytes";
  }
}

// The rest of a line beyond what lint keeps is stepped over where the file
// has a hole: a line of a terabyte of zeros takes no longer than the lines
// around it, and what follows it is still checked.
TEST(LargeFiles, LintStepsOverALineOfATerabyteAtOnce) {
  TempLesson lesson;
  WriteSparseFile(lesson.Dir() / "$yk.chp", "#EF\r\nhello #", uint64_t{1} << 40, "\r\n#Uecho after\r\n#X\r\n");
  const auto start = std::chrono::steady_clock::now();
  MeasuredRun run = RunMeasured({QUILLMARK_BIN, "lint", lesson.Dir().string()});
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.status, 0) << run.err;
  const uint64_t length = (uint64_t{1} << 40) - std::string("#EF\r\n").size() - std::string("\r\n#Uecho after\r\n#X\r\n").size();
  EXPECT_NE(run.out.find("$yk.chp:2:1: warning: the line has " + std::to_string(length) + " characters"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("$yk.chp:3:1: warning: host command \"echo after \""), std::string::npos) << run.out;
  // Reading a terabyte, even of zeros given without a read, takes minutes.
  EXPECT_LT(seconds, 30.0);
}

}  // namespace
}  // namespace quill::test

namespace quill::test {
namespace {

using quill::authoring::test::BuildSample;
using quill::authoring::test::kMenuSource;
using quill::authoring::test::kQuizSource;
using quill::authoring::test::S;

// The peak memory of a toolchain command that streams (a sanitizer build
// takes far more for itself).
#if defined(__SANITIZE_ADDRESS__)
constexpr long kStreamingBoundKb = kMemoryBoundKb;
#else
constexpr long kStreamingBoundKb = 16 * 1024;
#endif

// Whether two files hold the same bytes, read a piece at a time.
bool SameContent(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
  return !fa && !fb;
}

// A chapter of a million lines (36 MB) with pages, a question and a quiz
// block compiles and decompiles in a few megabytes, and comes back exactly.
// The test never holds the chapter itself: a spawned program's peak memory
// counts the spawning one's.
TEST(LargeFiles, CompileAndDecompileStreamAMillionLineChapter) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kLines = 100000;
#else
  constexpr int kLines = 1000000;
#endif
  TempLesson d;
  uint64_t size = 0;
  {
    std::ofstream out(d.Dir() / "big.chp", std::ios::binary);
    auto put = [&](const std::string& l) {
      out << l << '\n';
      size += l.size() + 1;
    };
    for (const char* l : {"#QM,A,1,2", "the first way", "the second way", "@Q1", "#QT,Q,animals"}) put(l);
    std::string line;
    for (int i = 0; i < kLines; ++i) {
      if (i % (kLines / 100) == 0) {
        put("%");
        continue;
      }
      line = "Line " + std::to_string(i) + " of a long chapter, with text";
      line.resize(34, '.');
      put(line);
    }
    for (const char* l : {"@1", "@2", "@C1", "#X"}) put(l);
  }
  d.Write("ANIMALS.QIZ", S(BuildSample(kQuizSource)));
  const uint64_t blockSize = BuildSample(kQuizSource).size() - 4;

  MeasuredRun run = RunMeasured({QUILLMARK_BIN, "compile", (d.Dir() / "big.chp").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.peakRssKb, kStreamingBoundKb);
  EXPECT_EQ(std::filesystem::file_size(d.Dir() / "big.bin"), kChapterBodyOffset + size + blockSize);

  std::filesystem::create_directory(d.Dir() / "back");
  run = RunMeasured(
      {QUILLMARK_BIN, "decompile", (d.Dir() / "big.bin").string(), "-o", (d.Dir() / "back" / "big.chp").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.peakRssKb, kStreamingBoundKb);
  EXPECT_TRUE(SameContent(d.Dir() / "back" / "big.chp", d.Dir() / "big.chp")) << "the text comes back byte for byte";
  EXPECT_EQ(d.Read("back/animals.QIZ"), d.Read("ANIMALS.QIZ"));
}

// A typed file keeps only what its kind holds: unpack of a menu followed by
// 2 GB of unused bytes reads the menu, not the file, and gives its source.
TEST(LargeFiles, UnpackReadsOnlyWhatAFilesKindHolds) {
  TempLesson d;
  const std::string menu = S(BuildSample(kMenuSource));
  d.Write("small.MNU", menu);
  WriteSparseFile(d.Dir() / "big.MNU", menu, kReadThroughSize);
  MeasuredRun run = RunMeasured({QUILLMARK_BIN, "unpack", (d.Dir() / "big.MNU").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("unused bytes"), std::string::npos) << run.err;
  EXPECT_LT(run.peakRssKb, kStreamingBoundKb);
  ASSERT_EQ(RunMeasured({QUILLMARK_BIN, "unpack", (d.Dir() / "small.MNU").string()}).status, 0);
  EXPECT_EQ(d.Read("big.MNU.yaml"), d.Read("small.MNU.yaml"));
}

}  // namespace
}  // namespace quill::test
