// quillmark info on chapters far larger than memory, as sparse files: it
// reads them through a buffer, in order, so its memory does not grow with
// their size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/line_codec.h"
#include "support/chapter_writer.h"
#include "support/measured_run.h"

namespace quill::test {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr long kMemoryBoundKb = 256 * 1024;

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

}  // namespace
}  // namespace quill::test
