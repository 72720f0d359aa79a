// Player throughput and footprint: lines per second through the whole
// player on the headless host (text and compiled chapters) and through the
// line readers alone, the time to show a chapter menu page, going back a
// page in a long chapter in both forms, the time to the first drawn screen,
// the real binary's start-up time and peak memory on the tour, and its peak
// memory on chapters of 2 GB and 100 GB.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "state/chapter.h"
#include "files/line_codec.h"
#include "files/menu_file.h"
#include "hosts/headless/headless_host.h"
#include "lesson/lesson.h"
#include "state/state.h"
#include "support/chapter_writer.h"
#include "support/headless_run.h"
#include "support/measured_run.h"
#include "toolkit/toolkit.h"

extern char** environ;

namespace quill {
namespace {

constexpr int kLines = 100000;

// Pages of a title, a cleared area and sixteen lines of marked-up text, as
// a long lesson is made; the last line ends the chapter.
std::vector<std::string> GeneratedChapter() {
  std::vector<std::string> lines;
  lines.reserve(kLines);
  int page = 0;
  while (static_cast<int>(lines.size()) < kLines - 1) {
    ++page;
    lines.push_back("%");
    lines.push_back("#EW");
    lines.push_back("#TPage " + std::to_string(page));
    lines.push_back("#C5,R5");
    for (int i = 0; i < 16 && static_cast<int>(lines.size()) < kLines - 1; ++i) {
      switch (i % 4) {
        case 0: lines.push_back("A plain line of lesson text, as most lines of a chapter are."); break;
        case 1: lines.push_back("Some ~Rred~N, some ~I~Gbright green~N and a |hyperword| here."); break;
        case 2: lines.push_back(""); break;
        default: lines.push_back("  Indented text with ~b~Wa blue background~N and 100~~."); break;
      }
    }
  }
  lines.push_back("#X");
  return lines;
}

// The same text without the page furniture: the line reader and the
// renderer alone, the cursor put back to the top every twenty lines.
std::vector<std::string> TextOnlyChapter() {
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (const auto& l : GeneratedChapter()) {
    if (l.empty() || l[0] != '#' || l == "#X") lines.push_back(l);
    if (l == "#EW") lines.push_back("#C5,R5");
  }
  while (static_cast<int>(lines.size()) < kLines) lines.insert(lines.end() - 1, "Filler text.");
  return lines;
}

std::string TextForm(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Discards what it is given.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Plays the lesson with the key script `keys`; the run ends with the
// lesson or where the keys run out.
void PlayOnce(const std::filesystem::path& dir, const std::string& keys = "") {
  NullBuffer nothing;
  std::ostream out(&nothing);
  HeadlessConsole console(HeadlessOptions{"", keys, &out, 3600000, true});
  Toolkit tk(console);
  LessonState state(tk, dir);
  try {
    benchmark::DoNotOptimize(PlayLesson(state));
  } catch (const HeadlessStop&) {
  }
  console.Finish(0);
}

void BM_LinesText(benchmark::State& st) {
  static const auto dir = test::MakeLessonDir({{"$yk.chp", TextForm(GeneratedChapter())}});
  for (auto _ : st) PlayOnce(dir);
  st.SetItemsProcessed(st.iterations() * kLines);
}
BENCHMARK(BM_LinesText)->Unit(benchmark::kMillisecond);

void BM_LinesCompiled(benchmark::State& st) {
  static const auto dir = test::MakeLessonDir({{"$yk.bin", test::CompileForTest(GeneratedChapter())}});
  for (auto _ : st) PlayOnce(dir);
  st.SetItemsProcessed(st.iterations() * kLines);
}
BENCHMARK(BM_LinesCompiled)->Unit(benchmark::kMillisecond);

void BM_LinesTextOnly(benchmark::State& st) {
  static const auto dir = test::MakeLessonDir({{"$yk.chp", TextForm(TextOnlyChapter())}});
  for (auto _ : st) PlayOnce(dir);
  st.SetItemsProcessed(st.iterations() * kLines);
}
BENCHMARK(BM_LinesTextOnly)->Unit(benchmark::kMillisecond);

void BM_LinesCompiledTextOnly(benchmark::State& st) {
  static const auto dir = test::MakeLessonDir({{"$yk.bin", test::CompileForTest(TextOnlyChapter())}});
  for (auto _ : st) PlayOnce(dir);
  st.SetItemsProcessed(st.iterations() * kLines);
}
BENCHMARK(BM_LinesCompiledTextOnly)->Unit(benchmark::kMillisecond);

// The line readers alone: every line of the chapter read into CurrentLine
// and nothing dispatched, the compiled form against the text form.
void ReadAllLines(const std::filesystem::path& dir, benchmark::State& st) {
  NullBuffer nothing;
  std::ostream out(&nothing);
  HeadlessConsole console(HeadlessOptions{"", "", &out, 3600000, true});
  Toolkit tk(console);
  LessonState state(tk, dir);
  for (auto _ : st) {
    state.FileName = LessonBaseName;
    state.ChapterDone = false;
    LocateChapter(state);
    OpenChapter(state);
    size_t lines = 0;
    while (!state.ChapterDone) {
      if (!state.CompiledChapter && state.ChapterText.AtEnd()) break;
      ReadScriptLine(state);
      ++lines;
    }
    CloseChapter(state);
    benchmark::DoNotOptimize(lines);
  }
  st.SetItemsProcessed(st.iterations() * kLines);
}

void BM_ReadLinesText(benchmark::State& st) {
  static const auto dir = test::MakeLessonDir({{"$yk.chp", TextForm(GeneratedChapter())}});
  ReadAllLines(dir, st);
}
BENCHMARK(BM_ReadLinesText)->Unit(benchmark::kMillisecond);

void BM_ReadLinesCompiled(benchmark::State& st) {
  static const auto dir = test::MakeLessonDir({{"$yk.bin", test::CompileForTest(GeneratedChapter())}});
  ReadAllLines(dir, st);
}
BENCHMARK(BM_ReadLinesCompiled)->Unit(benchmark::kMillisecond);
// The chapter menu page shown again and again: a nine-chapter menu whose
// chapters end at once, Enter on the lit one 1000 times, then QUIT. Each
// round runs the (empty) chapter, draws the page afresh and waits in the
// menu; the figure per item is the time to show a menu page.
constexpr int kMenuRounds = 1000;

void BM_MenuPage(benchmark::State& st) {
  static const auto dir = [] {
    MenuData m;
    m.title = "Main menu";
    m.heading1 = "Choose a chapter";
    m.heading2 = "and press Enter";
    m.frameStyle = 7;
    std::map<std::string, std::string> files = {{"$yk.chp", "#MMAIN\n#X\n"}};
    for (int i = 1; i <= 9; ++i) {
      m.items.push_back({"Chapter number " + std::to_string(i), "CH" + std::to_string(i)});
      files["CH" + std::to_string(i) + ".chp"] = "#X\n";
    }
    Bytes menu = MenuFileBytes(m);
    files["MAIN.MNU"] = std::string(menu.begin(), menu.end());
    return test::MakeLessonDir(files);
  }();
  std::string keys;
  for (int i = 0; i < kMenuRounds; ++i) keys += "Enter\n";
  keys += "Esc\nEnter\n";
  NullBuffer nothing;
  std::ostream out(&nothing);
  for (auto _ : st) {
    HeadlessConsole console(HeadlessOptions{"", keys, &out, 3600000, true});
    Toolkit tk(console);
    LessonState state(tk, dir);
    benchmark::DoNotOptimize(PlayLesson(state));
    console.Finish(0);
  }
  st.SetItemsProcessed(st.iterations() * kMenuRounds);
}
BENCHMARK(BM_MenuPage)->Unit(benchmark::kMillisecond);

// Going back a page in a long chapter, in both forms.
constexpr int kPages = 8000;

// Pages of a title and a few lines of text, each ending on a pause with
// PAGEBACK; `padding` lines of text make the chapter as long as needed.
std::vector<std::string> LongChapter(int padding) {
  std::vector<std::string> lines;
  for (int page = 1; page <= kPages; ++page) {
    if (page > 1) lines.push_back("%");
    lines.push_back("#EF");
    lines.push_back("#TPage " + std::to_string(page));
    for (int i = 0; i < padding; ++i)
      lines.push_back("A line of lesson text on page " + std::to_string(page) + ", as long pages have.");
    lines.push_back("#WP");
  }
  lines.push_back("#X");
  return lines;
}

// CONTINUE on every page up to `to`, then PAGEBACK back to page 1.
std::string ForthAndBack(int to) {
  std::string keys;
  for (int i = 1; i < to; ++i) keys += "Enter\n";
  for (int i = 1; i < to; ++i) keys += "Left\nEnter\n";
  return keys;
}

// Text form: read on to page 8000, then back to page 1 a page at a time.
// Going back used to read the chapter from its start at every press.
void BM_PageBackText8000To1(benchmark::State& st) {
  static const auto dir = test::MakeLessonDir({{"$yk.chp", TextForm(LongChapter(4))}});
  static const std::string keys = ForthAndBack(kPages);
  for (auto _ : st) PlayOnce(dir, keys);
  st.counters["presses"] = kPages - 1;
}
BENCHMARK(BM_PageBackText8000To1)->Unit(benchmark::kMillisecond);

// The same reading forward only, to set the cost of going back apart.
void BM_PageForwardText8000(benchmark::State& st) {
  static const auto dir = test::MakeLessonDir({{"$yk.chp", TextForm(LongChapter(4))}});
  static const std::string keys = ForthAndBack(kPages).substr(0, 6 * (kPages - 1));
  for (auto _ : st) PlayOnce(dir, keys);
}
BENCHMARK(BM_PageForwardText8000)->Unit(benchmark::kMillisecond);

// Compiled form: the page table reaches page 150, so from page 8000 a press
// reads on. On a 16 MB chapter: to page 150 and back to page 1. Every
// press used to read the whole file again.
void BM_PageBackCompiled150To1(benchmark::State& st) {
  static const auto dir = test::MakeLessonDir({{"$yk.bin", test::CompileForTest(LongChapter(37))}});
  static const std::string keys = ForthAndBack(kMaxPageEntries);
  for (auto _ : st) PlayOnce(dir, keys);
  st.counters["presses"] = kMaxPageEntries - 1;
  st.counters["file_MB"] =
      static_cast<double>(std::filesystem::file_size(dir / "$yk.bin")) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PageBackCompiled150To1)->Unit(benchmark::kMillisecond);

// Stops the run at the first screen shown.
struct FirstScreen {};
class FirstScreenConsole : public HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  void Present(const TextScreen& screen, uint32_t damaged) override {
    HeadlessConsole::Present(screen, damaged);
    throw FirstScreen{};
  }
};

void BM_FirstScreen(benchmark::State& st) {
  const auto dir = std::filesystem::path(QUILL_SOURCE_DIR) / "examples" / "tour";
  NullBuffer nothing;
  std::ostream out(&nothing);
  for (auto _ : st) {
    FirstScreenConsole console(HeadlessOptions{"", "", &out, 3600000, true});
    Toolkit tk(console);
    LessonState state(tk, dir);
    try {
      PlayLesson(state);
    } catch (const FirstScreen&) {
    }
  }
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMicrosecond);

// Starts the real binary from a small helper process forked before the
// benchmarks allocate anything: a child's peak memory includes what its
// parent had mapped when it was forked, so children of the helper report
// quillplay's own peak.
class Spawner {
 public:
  struct Result {
    int status = -1;
    long maxRssKb = 0;
  };

  void Start() {
    int request[2], reply[2];
    if (pipe(request) != 0 || pipe(reply) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      close(request[1]);
      close(reply[0]);
      Serve(request[0], reply[1]);
      _exit(0);
    }
    close(request[0]);
    close(reply[1]);
    if (pid > 0) {
      toHelper_ = request[1];
      fromHelper_ = reply[0];
    }
  }

  // Runs argv (NUL-separated) and waits for it.
  Result Run(const std::vector<std::string>& args) {
    Result r;
    if (toHelper_ < 0) return r;
    std::string blob;
    for (const auto& a : args) blob += a + '\0';
    const uint32_t n = static_cast<uint32_t>(blob.size());
    if (!WriteAll(toHelper_, &n, sizeof n) || !WriteAll(toHelper_, blob.data(), n)) return r;
    ReadAll(fromHelper_, &r, sizeof r);
    return r;
  }

 private:
  static bool WriteAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
      const ssize_t w = write(fd, c, n);
      if (w <= 0) return false;
      c += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  static bool ReadAll(int fd, void* p, size_t n) {
    char* c = static_cast<char*>(p);
    while (n > 0) {
      const ssize_t r = read(fd, c, n);
      if (r <= 0) return false;
      c += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }
  static void Serve(int in, int out) {
    for (;;) {
      uint32_t n = 0;
      if (!ReadAll(in, &n, sizeof n)) return;
      std::string blob(n, '\0');
      if (!ReadAll(in, blob.data(), n)) return;
      std::vector<char*> argv;
      for (size_t i = 0; i < blob.size(); i += std::strlen(blob.data() + i) + 1)
        argv.push_back(blob.data() + i);
      argv.push_back(nullptr);
      Result r;
      pid_t pid = 0;
      if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
        struct rusage ru {};
        wait4(pid, &r.status, 0, &ru);
        r.maxRssKb = ru.ru_maxrss;
      }
      if (!WriteAll(out, &r, sizeof r)) return;
    }
  }

  int toHelper_ = -1;
  int fromHelper_ = -1;
};

Spawner& Helper() {
  static Spawner spawner;
  return spawner;
}

// Runs the binary with `args` once per iteration, expecting the exit status
// `status`: its peak resident memory goes into a counter.
void RunForPeak(benchmark::State& st, const std::vector<std::string>& args, int status, const char* failure) {
  long maxRssKb = 0;
  for (auto _ : st) {
    const auto r = Helper().Run(args);
    if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != status) {
      st.SkipWithError(failure);
      return;
    }
    maxRssKb = std::max(maxRssKb, r.maxRssKb);
  }
  st.counters["peak_rss_kB"] = static_cast<double>(maxRssKb);
}

// The real binary played headless through the tour's first chapter and its
// chapter menu to the end, every page read by a scripted key (End, which a
// pause bar ignores and the menu takes to QUIT, then Enter): wall time and
// the binary's peak resident memory.
void BM_BinaryTour(benchmark::State& st) {
  const std::string tour = std::string(QUILL_SOURCE_DIR) + "/examples/tour";
  std::string enters;
  for (int i = 0; i < 40; ++i) enters += "End\nEnter\n";
  const auto dir = test::MakeLessonDir({{"keys.txt", enters}});
  const std::vector<std::string> args = {QUILLPLAY_BIN, "--headless", "--no-commands", "--keys",
                                         (dir / "keys.txt").string(), "--out", "/dev/null", tour};
  RunForPeak(st, args, 0, "quillplay did not play the tour to its end");
}
BENCHMARK(BM_BinaryTour)->Unit(benchmark::kMillisecond);

// The binary from exec to its first screen and out again (max-time 0 stops
// it at the first moment it looks for input).
void BM_BinaryStartup(benchmark::State& st) {
  const std::string tour = std::string(QUILL_SOURCE_DIR) + "/examples/tour";
  const std::vector<std::string> args = {QUILLPLAY_BIN, "--headless", "--no-commands", "--max-time", "0",
                                         "--out", "/dev/null", tour};
  for (auto _ : st) {
    const auto r = Helper().Run(args);
    if (!WIFEXITED(r.status)) {
      st.SkipWithError("quillplay did not end");
      return;
    }
  }
}
BENCHMARK(BM_BinaryStartup)->Unit(benchmark::kMillisecond);

// The real binary on a chapter of 2 GB, read to its end (a line of 2 GB,
// then a pause), and on one of 100 GB whose lesson ends in its first
// lines, both sparse files: wall time and peak resident memory.
void PlayLarge(benchmark::State& st, const char* file, const std::string& head, uint64_t size,
               const std::string& tail) {
  test::TempLesson lesson;
  test::WriteSparseFile(lesson.Dir() / file, head, size, tail);
  const std::vector<std::string> args = {QUILLPLAY_BIN, "--headless", "--no-commands", "--out", "/dev/null",
                                         lesson.Dir().string()};
  // The key script runs out at the pause.
  RunForPeak(st, args, 124, "quillplay did not play the chapter to its pause");
}

constexpr uint64_t kGiB = uint64_t{1} << 30;

void BM_Chapter2GBText(benchmark::State& st) {
  PlayLarge(st, "$yk.chp", "#EF\r\nhello\r\n", 2 * kGiB, "\r\n#W\r\n#X\r\n");
}
BENCHMARK(BM_Chapter2GBText)->Unit(benchmark::kMillisecond);

void BM_Chapter2GBCompiled(benchmark::State& st) {
  const std::string end(1, static_cast<char>(ShiftByte(LineEndByte)));
  PlayLarge(st, "$yk.bin", test::CompileForTest({"#EF", "hello"}), 2 * kGiB,
            end + test::EncodeLine("#W") + test::EncodeLine("#X"));
}
BENCHMARK(BM_Chapter2GBCompiled)->Unit(benchmark::kMillisecond);

void BM_Chapter100GBText(benchmark::State& st) {
  PlayLarge(st, "$yk.chp", "#EF\r\nhello\r\n#W\r\n#X\r\n", 100 * kGiB, "");
}
BENCHMARK(BM_Chapter100GBText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill

int main(int argc, char** argv) {
  quill::Helper().Start();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
