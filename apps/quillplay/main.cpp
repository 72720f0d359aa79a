// quillplay: plays a lesson in the terminal, or headless for tests and for
// authors (virtual clock, scripted keys, JSON lines).
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

#include "files/lesson_file.h"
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
constexpr int kUsageError = 2;
constexpr int kInternalError = 70;

struct Options {
  bool headless = false;
  std::string keysPath;
  std::string outPath;
  int64_t maxTimeMs = 3600000;
  bool noCommands = false;
  std::string lessonDir = ".";
};

void ReportRuntimeError(const quill::RuntimeError& e) {
  std::fprintf(stderr, "Runtime error %d\n", e.code());
}

// The extensions of the files a lesson is made of; --out never writes over
// one of them.
bool IsLessonFileName(const fs::path& path) {
  static const char* const kExtensions[] = {".CHP", ".BIN", ".MNU", ".QIZ", ".TST",
                                            ".HLP", ".HYP", ".SCR"};
  const std::string ext = quill::ToUpperText(path.extension().string());
  for (const char* e : kExtensions)
    if (ext == e) return true;
  return false;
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
  try {
    quill::Toolkit tk(*console);
    quill::LessonState state(tk, opt.lessonDir);
    const int code = quill::PlayLesson(state);
    console->Restore();
    return code;
  } catch (const quill::RuntimeError& e) {
    console->Restore();
    ReportRuntimeError(e);
    return e.code();
  } catch (const std::exception& e) {
    console->Restore();
    std::fprintf(stderr, "quillplay: internal error: %s\n", e.what());
    return kInternalError;
  }
}

int PlayHeadless(const Options& opt) {
  std::ofstream file;
  std::ostream* out = opt.outPath.empty() ? &std::cout : &file;
  if (!opt.outPath.empty()) {
    std::error_code ec;
    if (fs::exists(opt.outPath, ec) && IsLessonFileName(opt.outPath)) {
      std::fprintf(stderr, "quillplay: %s is a lesson file; --out does not write over it\n",
                   opt.outPath.c_str());
      return kUsageError;
    }
    if (!opt.keysPath.empty() && opt.keysPath != "-" && fs::equivalent(opt.outPath, opt.keysPath, ec)) {
      std::fprintf(stderr, "quillplay: --out %s would write over the key script\n", opt.outPath.c_str());
      return kUsageError;
    }
  }

  // The script is loaded before the output file is opened, so a script that
  // cannot be loaded leaves an existing output file as it was.
  std::optional<quill::HeadlessConsole> console;
  try {
    console.emplace(quill::HeadlessOptions{opt.keysPath, "", out, opt.maxTimeMs, opt.noCommands});
  } catch (const quill::KeyScriptError& e) {
    std::fprintf(stderr, "quillplay: %s\n", e.what());
    return kUsageError;
  }
  if (!opt.outPath.empty()) {
    file.open(opt.outPath, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "quillplay: cannot write %s\n", opt.outPath.c_str());
      return kUsageError;
    }
  }

  int code = 0;
  try {
    quill::Toolkit tk(*console);
    quill::LessonState state(tk, opt.lessonDir);
    code = quill::PlayLesson(state);
  } catch (const quill::HeadlessStop& stop) {
    code = stop.code;
  } catch (const quill::RuntimeError& e) {
    ReportRuntimeError(e);
    code = e.code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillplay: internal error: %s\n", e.what());
    code = kInternalError;
  }
  console->Finish(code);
  out->flush();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Only the character set is taken from the environment: the terminal host
  // needs to know whether the terminal speaks UTF-8; numbers and messages
  // stay as the program writes them.
  std::setlocale(LC_CTYPE, "");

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
  app.add_option("--max-time", opt.maxTimeMs, "Longest --headless run, in virtual milliseconds")
      ->type_name("MS")
      ->needs(headless)
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--no-commands", opt.noCommands, "Never run the lesson's host commands");
  app.add_option("LESSON_DIR", opt.lessonDir, "The lesson's directory")->type_name("DIR");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kUsageError;
  }

  std::error_code ec;
  if (!fs::is_directory(opt.lessonDir, ec)) {
    std::fprintf(stderr, "quillplay: %s is not a lesson directory (no such directory)\n",
                 opt.lessonDir.c_str());
    return kUsageError;
  }

  return opt.headless ? PlayHeadless(opt) : PlayInTerminal(opt);
}
