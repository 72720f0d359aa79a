// quillplay: plays a lesson in the terminal, or headless for tests and for
// authors (virtual clock, scripted keys, JSON lines).
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <tuple>

#include <CLI/CLI.hpp>

#include "files/lesson_file.h"
#include "files/paths.h"
#include "hosts/headless/fd_output.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "hosts/terminal/terminal_host.h"
#include "lesson/lesson.h"
#include "lesson/state.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = "quillplay 0.1.0";
// Exit statuses besides 0 and the run-time error numbers (see the README).
constexpr int kUsageError = 2;
constexpr int kInternalError = 70;
constexpr int kOutputError = 74;

struct Options {
  bool headless = false;
  std::string keysPath;
  std::string outPath;
  std::string maxTime;
  int64_t maxTimeMs = 3600000;
  std::string commandTimeout;
  int64_t commandTimeoutMs = -1;
  bool allowCommands = false;
  bool noCommands = false;
  std::string lessonDir = ".";
};

void ReportRuntimeError(const quill::RuntimeError& e) {
  // The first line is exactly the run-time's report; the second says what
  // failed, for example "CHAP2.bin: read past the end at offset 4711".
  std::fprintf(stderr, "Runtime error %d\n%s\n", e.code(), e.what());
}

void ReportNotes(const quill::LessonState& state) {
  for (const std::string& note : state.notes) std::fprintf(stderr, "quillplay: note: %s\n", note.c_str());
}

// A whole number of milliseconds, 0 or more, or none.
std::optional<int64_t> ParseMilliseconds(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

int PlayInTerminal(const Options& opt) {
  if (!quill::StdoutIsTerminal()) {
    std::fputs("quillplay: standard output is not a terminal; use --headless\n", stderr);
    return kUsageError;
  }
  std::optional<quill::TerminalConsole> console;
  try {
    console.emplace(quill::TerminalOptions{0, 1, opt.noCommands});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillplay: cannot use the terminal: %s\n", e.what());
    return kUsageError;
  }
  std::optional<quill::Toolkit> tk;
  std::optional<quill::LessonState> state;
  int code = 0;
  try {
    tk.emplace(*console);
    state.emplace(*tk, opt.lessonDir);
    state->commands = opt.allowCommands ? quill::CommandConsent::All
                      : opt.noCommands  ? quill::CommandConsent::None
                                        : quill::CommandConsent::Ask;
    code = quill::PlayLesson(*state);
    console->Restore();
  } catch (const quill::RuntimeError& e) {
    console->Restore();
    ReportRuntimeError(e);
    code = e.code();
  }
  if (state) ReportNotes(*state);
  return code;
}

int PlayHeadless(const Options& opt) {
  if (!opt.outPath.empty()) {
    const std::string problem = quill::OutputProblem(opt.outPath, opt.lessonDir);
    if (!problem.empty()) {
      std::fprintf(stderr, "quillplay: --out %s\n", problem.c_str());
      return kUsageError;
    }
    if (!opt.keysPath.empty() && opt.keysPath != "-" && quill::SameFile(opt.outPath, opt.keysPath)) {
      std::fprintf(stderr, "quillplay: --out %s would write over the key script\n", opt.outPath.c_str());
      return kUsageError;
    }
  }

  // The script is loaded before the output file is opened, so a script that
  // cannot be loaded leaves an existing output file as it was.
  std::optional<quill::HeadlessConsole> console;
  std::optional<quill::FdOutput> output;
  try {
    console.emplace(quill::HeadlessOptions{opt.keysPath, "", nullptr, opt.maxTimeMs, opt.commandTimeoutMs});
  } catch (const quill::KeyScriptError& e) {
    std::fprintf(stderr, "quillplay: %s\n", e.what());
    return kUsageError;
  }
  const std::string outName = opt.outPath.empty() ? "standard output" : opt.outPath;
  if (opt.outPath.empty()) {
    output.emplace(1, false);
  } else {
    const int fd = quill::OpenOutputFile(opt.outPath);
    if (fd < 0) {
      std::fprintf(stderr, "quillplay: cannot write --out %s: %s\n", opt.outPath.c_str(), std::strerror(errno));
      return kUsageError;
    }
    output.emplace(fd, true);
  }
  console->SetOutput(&output->Stream());

  int code = 0;
  std::optional<quill::Toolkit> tk;
  std::optional<quill::LessonState> state;
  try {
    tk.emplace(*console);
    state.emplace(*tk, opt.lessonDir);
    // Nobody is there to ask: commands run only when the command line says so.
    state->commands = opt.allowCommands ? quill::CommandConsent::All : quill::CommandConsent::None;
    code = quill::PlayLesson(*state);
  } catch (const quill::HeadlessStop& stop) {
    code = stop.code;
  } catch (const quill::RuntimeError& e) {
    ReportRuntimeError(e);
    code = e.code();
  }
  console->Finish(code);
  if (state) ReportNotes(*state);
  if (!output->Finish()) {
    std::fprintf(stderr, "quillplay: cannot write the output to %s: %s\n", outName.c_str(),
                 std::strerror(output->Error()));
    return kOutputError;
  }
  return code;
}

int Run(int argc, char** argv) {
  Options opt;
  CLI::App app{"Plays a QUILLMARK lesson: the lesson in LESSON_DIR (the current\n"
               "directory when none is given), in this terminal or headless."};
  app.set_version_flag("--version", kVersion);
  auto* headless = app.add_flag("--headless", opt.headless,
                                "Play on a virtual clock with scripted keys, writing JSON lines");
  app.add_option("--keys", opt.keysPath, "Key script for --headless (\"-\" reads standard input)")
      ->type_name("FILE")
      ->needs(headless);
  app.add_option("--out", opt.outPath, "Where --headless writes its JSON lines (default: standard output)")
      ->type_name("FILE")
      ->needs(headless);
  app.add_option("--max-time", opt.maxTime, "Longest --headless run, in virtual milliseconds")
      ->type_name("MS")
      ->needs(headless);
  auto* allow = app.add_flag("--allow-commands", opt.allowCommands,
                             "Run the lesson's host commands without asking");
  app.add_flag("--no-commands", opt.noCommands, "Never run the lesson's host commands, never ask")
      ->excludes(allow);
  app.add_option("--command-timeout", opt.commandTimeout,
                 "Longest host command of a --headless run, in milliseconds of real time "
                 "(default: what is left of --max-time)")
      ->type_name("MS")
      ->needs(headless);
  app.add_option("LESSON_DIR", opt.lessonDir, "The lesson's directory")->type_name("DIR");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kUsageError;
  }
  for (auto [text, value, name] : {std::tuple{&opt.maxTime, &opt.maxTimeMs, "--max-time"},
                                   std::tuple{&opt.commandTimeout, &opt.commandTimeoutMs, "--command-timeout"}}) {
    if (text->empty()) continue;
    const auto ms = ParseMilliseconds(*text);
    if (!ms) {
      std::fprintf(stderr, "quillplay: %s must be a whole number of milliseconds, 0 or more\n", name);
      return kUsageError;
    }
    *value = *ms;
  }

  // Everything about the lesson directory is checked before anything is shown.
  if (const std::string problem = quill::LessonDirProblem(opt.lessonDir); !problem.empty()) {
    std::fprintf(stderr, "quillplay: %s\n", problem.c_str());
    return kUsageError;
  }
  if (opt.headless) {
    // A closed reader of the output is a write error, reported as one.
    std::signal(SIGPIPE, SIG_IGN);
    return PlayHeadless(opt);
  }
  return PlayInTerminal(opt);
}

}  // namespace

int main(int argc, char** argv) {
  // Only the character set is taken from the environment: the terminal host
  // needs to know whether the terminal speaks UTF-8; numbers and messages
  // stay as the program writes them.
  std::setlocale(LC_CTYPE, "");
  // No exception leaves the program: each becomes one line and a status.
  // (The terminal, when taken, is given back as the stack unwinds.)
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quillplay: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillplay: internal error: %s\n", e.what());
  } catch (...) {
    std::fputs("quillplay: internal error\n", stderr);
  }
  return kInternalError;
}
