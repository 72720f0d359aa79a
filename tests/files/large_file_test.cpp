// Chapters far larger than memory, as sparse files: the player reads them
// through its buffer in the order the lesson reads them, so its memory does
// not grow with their size, and a chapter plays its own behaviour whatever
// its size.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "files/line_codec.h"
#include "support/chapter_writer.h"
#include "support/headless_run.h"
#include "support/measured_run.h"

namespace quill::test {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kMiB = uint64_t{1} << 20;
// How far a chapter is read through: a sanitizer build reads a hundred times
// slower, and a smaller file shows the same.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kReadThrough = 128 * kMiB;
#else
constexpr uint64_t kReadThrough = 2 * kGiB;
#endif
// What the peak memory may grow by from a chapter of 1 MB to the large one.
constexpr long kGrowthBoundKb = 32 * 1024;
// The headless run's status when the key script runs out at a pause.
constexpr int kKeysRanOut = 124;

// Plays the lesson in `dir` headless with no keys, and gives the run and
// the screen of its last snapshot.
MeasuredRun Play(const std::filesystem::path& dir, std::string& screen) {
  MeasuredRun run = RunMeasured({QUILLPLAY_BIN, "--headless", "--no-commands", dir.string()});
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    auto event = nlohmann::json::parse(line, nullptr, false);
    if (event.is_object() && event.value("event", "") == "snap") screen = ScreenText(event);
  }
  return run;
}

std::string Compiled(const std::vector<std::string>& lines) { return CompileForTest(lines); }

struct Case {
  const char* name;
  const char* file;
  std::string head;
  uint64_t size;
  std::string tail;
};

TEST(LargeChapters, PlayInMemoryThatDoesNotGrowWithTheirSize) {
  const std::string end(1, static_cast<char>(ShiftByte(LineEndByte)));
  const std::vector<Case> cases = {
      // A 100 GB chapter whose lesson is over in its first lines.
      {"100 GB text", "$yk.chp", "#EF\r\nhello\r\n#W\r\n#X\r\n", 100 * kGiB, ""},
      {"100 GB compiled", "$yk.bin", Compiled({"#EF", "hello", "#W", "#X"}), 100 * kGiB, ""},
      // A chapter read to its end: a line as long as the file, then the pause.
      {"long text", "$yk.chp", "#EF\r\nhello\r\n", kReadThrough, "\r\n#W\r\n#X\r\n"},
      {"long compiled", "$yk.bin", Compiled({"#EF", "hello"}), kReadThrough,
       end + EncodeLine("#W") + EncodeLine("#X")},
  };
  for (const Case& c : cases) {
    long peakKb[2] = {0, 0};
    for (uint64_t size : {kMiB, c.size}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " bytes");
      TempLesson lesson;
      WriteSparseFile(lesson.Dir() / c.file, c.head, size, c.tail);
      std::string screen;
      MeasuredRun run = Play(lesson.Dir(), screen);
      EXPECT_EQ(run.status, kKeysRanOut) << run.err;
      EXPECT_NE(screen.find("hello"), std::string::npos) << screen;
      EXPECT_NE(screen.find("CONTINUE"), std::string::npos) << "the pause at the end is reached\n" << screen;
      peakKb[size == kMiB ? 0 : 1] = run.peakRssKb;
    }
    EXPECT_LT(peakKb[1], peakKb[0] + kGrowthBoundKb) << c.name << ": " << peakKb[0] << " kB for 1 MB, " << peakKb[1]
                                                    << " kB for " << c.size << " bytes";
  }
}

}  // namespace
}  // namespace quill::test
