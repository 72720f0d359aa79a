// Help and hypertext on the headless host: the time to show a topic and
// close it again (the file opened, its index read, the topic read and drawn
// in its window, the page given back), for a hyperword and through the help
// list. Each run shows kTopics topics on one page of the tour's own files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "hosts/headless/headless_host.h"
#include "lesson/lesson.h"
#include "state/state.h"
#include "support/headless_run.h"
#include "support/run_program.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

constexpr int kTopics = 200;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const std::filesystem::path& Lesson() {
  static const auto dir = [] {
    const auto tour = std::filesystem::path(QUILL_SOURCE_DIR) / "examples" / "tour";
    return test::MakeLessonDir({{"$yk.chp", "#C6,R6\nA |hyperword| on a page of text.\n#WH\n#X\n"},
                                {"$yk.hlp", test::ReadFileText(tour / "$yk.hlp")},
                                {"$yk.hyp", test::ReadFileText(tour / "$yk.hyp")}});
  }();
  return dir;
}

// The page's bar: HELP, CONTINUE, QUIT, then the hyperword.
void Play(const std::string& keys) {
  NullBuffer nothing;
  std::ostream out(&nothing);
  HeadlessConsole console(HeadlessOptions{"", keys, &out, 3600000, true});
  Toolkit tk(console);
  LessonState state(tk, Lesson());
  benchmark::DoNotOptimize(PlayLesson(state));
  console.Finish(0);
}

std::string Repeated(const std::string& start, const std::string& cycle, const std::string& end) {
  std::string keys = start;
  for (int i = 0; i < kTopics; ++i) keys += cycle;
  return keys + end;
}

void BM_HyperwordTopic(benchmark::State& st) {
  const std::string keys = Repeated("Right\nRight\n", "Enter\nEsc\n", "Right\nRight\nEnter\n");
  for (auto _ : st) Play(keys);
  st.SetItemsProcessed(st.iterations() * kTopics);
}
BENCHMARK(BM_HyperwordTopic)->Unit(benchmark::kMillisecond);

void BM_HelpListAndTopic(benchmark::State& st) {
  const std::string keys = Repeated("Left\n", "Enter\nDown\nEnter\nEsc\n", "Right\nEnter\n");
  for (auto _ : st) Play(keys);
  st.SetItemsProcessed(st.iterations() * kTopics);
}
BENCHMARK(BM_HelpListAndTopic)->Unit(benchmark::kMillisecond);

// The same page continued at once: what the runs above spend besides the
// topics.
void BM_PageWithoutTopics(benchmark::State& st) {
  for (auto _ : st) Play("Enter\n");
}
BENCHMARK(BM_PageWithoutTopics)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
