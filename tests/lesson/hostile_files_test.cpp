// Lesson files as hostile input: a NUL inside a host command, help,
// hypertext and screen-library names that are FIFOs, devices or folders,
// and run-time error reports that name files as the lesson folder does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lesson/lesson_support.h"
#include "support/chapter_writer.h"
#include "support/headless_run.h"
#include "support/measured_run.h"
#include "support/run_program.h"

namespace quill::test {
namespace {

namespace fs = std::filesystem;

// The shell gets a C string: what the box shows and the run event records
// is what runs, the part before the NUL.
TEST(HostileFiles, ANulEndsTheHostCommandForEveryone) {
  const std::string withNul = std::string("#Uecho,shown") + '\0' + "; touch hidden";
  auto dir = MakeLessonDir({{"$yk.chp", TextChapter({withNul, "#X"})}});
  const HeadlessRun run = RunHeadless(dir, "", 3600000, CommandConsent::All);
  EXPECT_EQ(run.Commands(), std::vector<std::string>{"echo shown"});
  EXPECT_FALSE(fs::exists(dir / "hidden"));
  // A NUL in the program part cuts the parameters off as well.
  auto dir2 = MakeLessonDir({{"$yk.chp", TextChapter({std::string("#Uec") + '\0' + "ho,x", "#X"})}});
  EXPECT_EQ(RunHeadless(dir2, "", 3600000, CommandConsent::All).Commands(), std::vector<std::string>{"ec"});
}

// What the names match is not read (nothing hangs on a FIFO); a note on
// standard error says why the file counts as missing.
TEST(HostileFiles, HelpHypertextAndScreensThatAreNoFilesGetANote) {
  const std::string page = "#C5,R3\nA |term| on the page\n#WH\n#GT,INTRO\n#X\n";
  auto dir = MakeLessonDir({{"$yk.chp", page}});
  ASSERT_EQ(mkfifo((dir / "$yk.hlp").c_str(), 0644), 0);
  fs::create_directory(dir / "$YK.HYP");
  fs::create_symlink("/dev/zero", dir / "SCREENS.SCR");
  // HELP, then (once its report has gone) CONTINUE to the library screen;
  // and the hyperword.
  const HeadlessRun run = RunHeadless(dir, "Left\nEnter\nwait 12000\nRight\nEnter\n");
  const HeadlessRun hyper = RunHeadless(dir, "Right\nRight\nEnter\n");
  EXPECT_NE(run.stderrText.find("note: $yk.hlp is a FIFO, not a lesson file: it counts as missing"),
            std::string::npos)
      << run.stderrText;
  EXPECT_NE(run.stderrText.find("note: SCREENS.SCR is a device, not a lesson file: it counts as missing"),
            std::string::npos)
      << run.stderrText;
  EXPECT_NE(hyper.stderrText.find("note: $yk.hyp is a directory, not a lesson file: it counts as missing"),
            std::string::npos)
      << hyper.stderrText;
}

// The second line of a run-time error names the file by its name in the
// lesson folder, however the folder was given.
TEST(HostileFiles, RuntimeErrorsNameFilesAsTheLessonFolderDoes) {
  struct Case {
    const char* name;
    std::string chapter, file, bytes, report;
  } cases[] = {
      {"a quiz", TextChapter({"#QT,Q,ANIMALS", "#X"}), "ANIMALS.QIZ", std::string("\x03QIZ\x05" "ab"),
       "ANIMALS.QIZ: offset 4: the file ends inside the quiz title"},
      {"a test", TextChapter({"#QT,T,Birds", "#X"}), "BIRDS.tst", std::string("\x03TST"),
       "BIRDS.tst: offset 4: the file ends inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = MakeLessonDir({{"$yk.chp", c.chapter}, {c.file, c.bytes}});
    const ProgramRun run = RunProgram({QUILLPLAY_BIN, "--headless", fs::absolute(dir).string()});
    EXPECT_EQ(run.err.rfind("Runtime error 100\n" + c.report, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find(dir.string()), std::string::npos) << run.err;
  }
}

// A chapter of nothing but page marks: the page index stays within its
// fixed size, so the player's memory does not grow with the file.
TEST(HostileFiles, PageMarksInFlatMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // A sanitizer build reads far slower and takes far more memory for itself:
  // the bound there only catches a runaway.
  constexpr int kBlocks = 4;
  constexpr long kBoundKb = 256 * 1024;
#else
  constexpr int kBlocks = 64;
  constexpr long kBoundKb = 48 * 1024;
#endif
  TempLesson lesson;
  {
    // Blocks of 500000 marks (1.5 MB) with a short pause behind each, so
    // the run's clock moves; a page to go back to at the end.
    std::ofstream out(lesson.Dir() / "$yk.chp", std::ios::binary);
    std::string block;
    for (int i = 0; i < 500000; ++i) block += "%\r\n";
    block += "#D1\r\n";
    for (int b = 0; b < kBlocks; ++b) out << block;
    out << "The last page\r\n#W\r\n%\r\nBeyond\r\n#W\r\n#X\r\n";
  }
  const fs::path keys = lesson.Dir().parent_path() / (lesson.Dir().filename().string() + ".keys");
  // Enter once every pause of the marks has gone by (they take 1 s each).
  std::ofstream(keys) << "wait " << (kBlocks + 10) * 1000 << "\nEnter\nsnap beyond\n";
  const MeasuredRun played = RunMeasured({QUILLPLAY_BIN, "--headless", "--max-time", "100000000", "--keys",
                                          keys.string(), lesson.Dir().string()});
  fs::remove(keys);
  EXPECT_EQ(played.status, 124) << played.err;
  EXPECT_NE(played.out.find("Beyond"), std::string::npos);
  // Old: one 8-byte offset per mark, 32 million marks: over 256 MB.
  EXPECT_LT(played.peakRssKb, kBoundKb);
}

}  // namespace
}  // namespace quill::test
