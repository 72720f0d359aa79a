// quillplay: plays a lesson in the terminal, in a window of its own, or
// headless for tests and for authors (virtual clock, scripted keys, JSON
// lines).
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "files/lesson_file.h"
#include "hosts/audio/speaker.h"
#include "hosts/audio/square_wave.h"
#include "hosts/common/text_look.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/cell_font.h"
#include "hosts/window/window_host.h"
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
  // The window, sound and the look of the screen.
  bool window = false;
  std::string fontPath = quill::kDefaultFontPath;
  int volume = quill::kDefaultVolume;
  bool mute = false;
  bool verbose = false;
  std::string audioOut;
  quill::BlinkMode blink = quill::BlinkMode::On;
};

quill::SpeakerOptions SpeakerOptionsOf(const Options& opt) {
  return {opt.volume, opt.mute, opt.verbose, opt.audioOut, false};
}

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

// Plays the lesson on an interactive console; `giveBack` hands the terminal
// or the window back before anything is reported.
template <typename GiveBack>
int PlayOn(quill::Console& console, const Options& opt, GiveBack giveBack) {
  try {
    quill::Toolkit tk(console);
    quill::LessonState state(tk, opt.lessonDir);
    const int code = quill::PlayLesson(state);
    giveBack();
    return code;
  } catch (const quill::RuntimeError& e) {
    giveBack();
    ReportRuntimeError(e);
    return e.code();
  } catch (const std::exception& e) {
    giveBack();
    std::fprintf(stderr, "quillplay: internal error: %s\n", e.what());
    return kInternalError;
  }
}

// The speaker of an interactive host; none (and a message) when the
// recording cannot be written.
std::optional<quill::Speaker> MakeSpeaker(const quill::SpeakerOptions& options) {
  try {
    return std::optional<quill::Speaker>(std::in_place, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillplay: --audio-out: %s\n", e.what());
    return std::nullopt;
  }
}

int PlayInTerminal(const Options& opt) {
  if (!quill::StdoutIsTerminal()) {
    std::fputs("quillplay: standard output is not a terminal; use --headless\n", stderr);
    return kUsageError;
  }
  std::optional<quill::Speaker> speaker = MakeSpeaker(SpeakerOptionsOf(opt));
  if (!speaker) return kUsageError;
  std::optional<quill::TerminalConsole> console;
  try {
    console.emplace(quill::TerminalOptions{0, 1, opt.noCommands, opt.blink, &*speaker});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillplay: cannot use the terminal: %s\n", e.what());
    return kUsageError;
  }
  return PlayOn(*console, opt, [&] { console->Restore(); });
}

// The lesson's name for the window's title: its folder's.
std::string LessonName(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  std::string name = p.filename().string();
  return name.empty() ? p.string() : name;
}

int PlayInWindow(const Options& opt) {
  quill::WindowOptions wopt;
  try {
    wopt.font = quill::LoadCellFont(opt.fontPath);
  } catch (const quill::FontError& e) {
    if (opt.fontPath == quill::kDefaultFontPath) {
      std::fprintf(stderr,
                   "quillplay: the window's font cannot be read (%s);\n"
                   "  install the Debian package %s, or name an 8 x 16 font with --font FILE\n",
                   e.what(), quill::kDefaultFontPackage);
    } else {
      std::fprintf(stderr, "quillplay: --font: %s\n", e.what());
    }
    return kUsageError;
  }
  quill::SpeakerOptions sopt = SpeakerOptionsOf(opt);
  sopt.sdlSignals = true;  // SDL turns Ctrl-C and SIGTERM into closing the window
  std::optional<quill::Speaker> speaker = MakeSpeaker(sopt);
  if (!speaker) return kUsageError;
  wopt.title = "quillplay - " + LessonName(opt.lessonDir);
  wopt.blink = opt.blink;
  wopt.noCommands = opt.noCommands;
  wopt.speaker = &*speaker;
  std::optional<quill::WindowConsole> console;
  try {
    console.emplace(std::move(wopt));
  } catch (const quill::WindowError& e) {
    std::fprintf(stderr, "quillplay: --window: %s; play in the terminal instead\n", e.what());
    return kUsageError;
  }
  return PlayOn(*console, opt, [&] { console->Close(); });
}

// An output file that must not replace a lesson file or another of the
// run's files; the reason when it would.
std::optional<std::string> RefusedOutput(const std::string& path, const std::string& option,
                                         const std::vector<std::string>& others) {
  std::error_code ec;
  if (fs::exists(path, ec) && IsLessonFileName(path))
    return path + " is a lesson file; " + option + " does not write over it";
  for (const std::string& other : others) {
    if (other.empty() || other == "-") continue;
    if (fs::weakly_canonical(path, ec) == fs::weakly_canonical(other, ec) || fs::equivalent(path, other, ec))
      return option + " " + path + " would write over " + other;
  }
  return std::nullopt;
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

  // The script is loaded before the output files are opened, so a script
  // that cannot be loaded leaves existing output files as they were.
  std::optional<quill::HeadlessConsole> console;
  std::optional<quill::ToneRecorder> recorder;
  try {
    console.emplace(quill::HeadlessOptions{opt.keysPath, "", out, opt.maxTimeMs, opt.noCommands});
  } catch (const quill::KeyScriptError& e) {
    std::fprintf(stderr, "quillplay: %s\n", e.what());
    return kUsageError;
  }
  if (!opt.audioOut.empty()) {
    try {
      recorder.emplace(opt.audioOut, opt.volume);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quillplay: --audio-out: %s\n", e.what());
      return kUsageError;
    }
    console->SetRecorder(&*recorder);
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

void AddScreenAndSoundOptions(CLI::App& app, Options& opt, CLI::Option* headless) {
  auto* window = app.add_flag("--window", opt.window,
                              "Play in a window of its own that looks like a text screen")
                     ->excludes(headless);
  app.add_option("--font", opt.fontPath,
                 "The window's 8 x 16 font (.hex or .psf; default: GNU Unifont's)")
      ->type_name("FILE")
      ->needs(window);
  app.add_option_function<std::string>(
         "--blink",
         [&opt](const std::string& v) { opt.blink = *quill::ParseBlinkMode(v); },
         "Characters set to blink: on (default) blink; bright shows a bright background "
         "instead; off shows them steady (for readers sensitive to flashing)")
      ->type_name("on|bright|off")
      ->check(CLI::IsMember({"on", "bright", "off"}));
  app.add_option("--volume", opt.volume, "Loudness of the speaker's tones, 0 to 100 (default 50)")
      ->type_name("0..100")
      ->check(CLI::Range(0, 100));
  app.add_flag("--mute", opt.mute, "No sound (the timing of tones is kept)");
  app.add_option("--audio-out", opt.audioOut,
                 "Also write the speaker's sound to a WAV file (with --headless: on the virtual clock)")
      ->type_name("FILE.wav");
  app.add_flag("--verbose", opt.verbose, "Say on standard error which sound device was used, or why none");
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");

  Options opt;
  CLI::App app{"Plays a QUILLMARK lesson: the lesson in LESSON_DIR (the current\n"
               "directory when none is given), in this terminal, in a window or headless."};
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
  AddScreenAndSoundOptions(app, opt, headless);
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

  if (!opt.audioOut.empty()) {
    if (auto why = RefusedOutput(opt.audioOut, "--audio-out", {opt.outPath, opt.keysPath})) {
      std::fprintf(stderr, "quillplay: %s\n", why->c_str());
      return kUsageError;
    }
  }
  if (opt.headless) return PlayHeadless(opt);
  return opt.window ? PlayInWindow(opt) : PlayInTerminal(opt);
}
