// quillplay: plays a lesson in the terminal, in a window of its own, or
// headless for tests and for authors (virtual clock, scripted keys, JSON
// lines).
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <tuple>

#include <CLI/CLI.hpp>

#include "files/lesson_file.h"
#include "files/paths.h"
#include "files/script_language.h"
#include "hosts/audio/speaker.h"
#include "hosts/audio/square_wave.h"
#include "hosts/common/session_console.h"
#include "hosts/common/text_look.h"
#include "hosts/headless/fd_output.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "hosts/terminal/terminal_host.h"
#include "toolkit/cell_font.h"
#include "hosts/window/window_host.h"
#include "lesson/lesson.h"
#include "state/state.h"
#include "toolkit/text.h"
#include "files/script_language.h"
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
  // The window, sound and the look of the screen.
  bool window = false;
  std::string fontPath = quill::kDefaultFontPath;
  int volume = quill::kDefaultVolume;
  bool mute = false;
  bool verbose = false;
  std::string audioOut;
  quill::BlinkMode blink = quill::BlinkMode::On;
  // For readers: recording, transcript, seed, pace, the chapter to start at.
  std::string recordPath;
  std::string transcriptPath;
  std::string seedText;
  std::optional<uint64_t> seed;
  std::string paceText;
  double pace = 1.0;
  std::string chapter;
  bool mouse = true;      // false: --mouse off
  bool point = false;     // --mouse point
  std::string mouseText;
  int recordFd = -1;      // opened before the host takes the screen
  int transcriptFd = -1;
};

quill::SpeakerOptions SpeakerOptionsOf(const Options& opt) {
  return {opt.volume, opt.mute, opt.verbose, opt.audioOut, false};
}

void ReportRuntimeError(const quill::RuntimeError& e) {
  // The first line is exactly the run-time's report; the second says what
  // failed, for example "CHAP2.bin: read past the end at offset 4711".
  std::fprintf(stderr, "Runtime error %d\n%s\n", e.code(), e.what());
}

void ReportNotes(const quill::LessonState& state) {
  for (const std::string& note : state.notes) std::fprintf(stderr, "quillplay: note: %s\n", note.c_str());
}

// Why `dir` holds no lesson: nothing in it is named as the first chapter in
// either form. Empty when something is (whether it can be read is the
// lesson's affair: a FIFO so named counts as missing, with a note).
std::string NoLessonProblem(const std::string& dir) {
  const std::string base = quill::LessonBaseName;
  for (const std::string& name : {base + ".chp", base + ".bin"})
    if (quill::FindLessonFile(dir, name) || !quill::NonRegularEntry(dir, name).empty()) return {};
  return dir + " holds no lesson: the player starts with " + base + ".chp or " + base + ".bin";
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

// The key script's first lines: what it is, how to replay it, and the seed
// the replay shuffles with.
std::string RecordingHeader(const Options& opt, uint64_t seed) {
  std::string h = "# quillplay recording of " + opt.lessonDir + "\n";
  h += "# replay: quillplay --headless --keys " + opt.recordPath;
  if (opt.pace != 1.0) h += " --pace " + opt.paceText;
  if (opt.point) h += " --mouse point";
  h += " " + opt.lessonDir + "\n";
  h += "seed " + std::to_string(seed) + "\n";
  return h;
}

// The lesson record with the reader's choices of this run.
void SetUp(quill::LessonState& state, quill::Toolkit& tk, const Options& opt,
           std::optional<uint64_t> seed) {
  state.seed = seed;
  state.startChapter = opt.chapter;
  tk.SetPace(opt.pace);
  tk.SetPointAndClick(opt.point);
}

// Plays the lesson on an interactive console; `giveBack` hands the terminal
// or the window back before anything is reported.
template <typename GiveBack>
int PlayOn(quill::Console& host, const Options& opt, GiveBack giveBack) {
  quill::SessionConsole session(host);
  std::optional<uint64_t> seed = opt.seed;
  if (opt.recordFd >= 0) {
    // A recording always fixes the shuffles, so that its replay shuffles alike.
    if (!seed) seed = std::random_device{}() % (uint64_t{1} << 31) * (uint64_t{1} << 31) +
                      std::random_device{}() % (uint64_t{1} << 31);
    session.RecordTo(opt.recordFd, RecordingHeader(opt, *seed));
  }
  if (opt.transcriptFd >= 0) session.TranscriptTo(opt.transcriptFd);
  quill::Console& console = opt.recordFd >= 0 || opt.transcriptFd >= 0 ? static_cast<quill::Console&>(session) : host;
  std::optional<quill::Toolkit> tk;
  std::optional<quill::LessonState> state;
  int code = 0;
  try {
    tk.emplace(console);
    state.emplace(*tk, opt.lessonDir);
    state->commands = opt.allowCommands ? quill::CommandConsent::All
                      : opt.noCommands  ? quill::CommandConsent::None
                                        : quill::CommandConsent::Ask;
    SetUp(*state, *tk, opt, seed);
    code = quill::PlayLesson(*state);
    giveBack();
  } catch (const quill::RuntimeError& e) {
    giveBack();
    ReportRuntimeError(e);
    code = e.code();
  }
  if (state) ReportNotes(*state);
  if (!session.Finish()) std::fprintf(stderr, "quillplay: cannot write the recording or the transcript: %s\n", std::strerror(errno));
  return code;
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
    console.emplace(quill::TerminalOptions{0, 1, opt.noCommands, opt.blink, opt.mouse, &*speaker});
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
                   "quillplay: the window's font cannot be read (%s); "
                   "install the Debian package %s, or name an 8 x 16 font with --font FILE\n",
                   e.what(), quill::kDefaultFontPackage);
    } else {
      std::fprintf(stderr, "quillplay: --font: %s\n", e.what());
    }
    return kUsageError;
  }
  std::optional<quill::Speaker> speaker = MakeSpeaker(SpeakerOptionsOf(opt));
  if (!speaker) return kUsageError;
  wopt.title = "quillplay - " + LessonName(opt.lessonDir);
  wopt.blink = opt.blink;
  wopt.noCommands = opt.noCommands;
  wopt.mouse = opt.mouse;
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
  std::optional<quill::ToneRecorder> recorder;
  if (!opt.audioOut.empty()) {
    try {
      recorder.emplace(opt.audioOut, opt.volume);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quillplay: --audio-out: %s\n", e.what());
      return kUsageError;
    }
    console->SetRecorder(&*recorder);
  }

  quill::SessionConsole session(*console);
  if (opt.transcriptFd >= 0) session.TranscriptTo(opt.transcriptFd);
  int code = 0;
  std::optional<quill::Toolkit> tk;
  std::optional<quill::LessonState> state;
  try {
    if (opt.transcriptFd >= 0) tk.emplace(session);
    else tk.emplace(*console);
    state.emplace(*tk, opt.lessonDir);
    // Nobody is there to ask: commands run only when the command line says so.
    state->commands = opt.allowCommands ? quill::CommandConsent::All : quill::CommandConsent::None;
    // A seed on the command line wins over a recording's.
    SetUp(*state, *tk, opt, opt.seed ? opt.seed : console->ScriptSeed());
    code = quill::PlayLesson(*state);
  } catch (const quill::HeadlessStop& stop) {
    code = stop.code;
    if (stop.stalled && state)
      std::fprintf(stderr, "quillplay: %s: stopped after %llu lines without the clock moving (the chapter loops without waiting)\n",
                   state->FileName.c_str(), static_cast<unsigned long long>(quill::kStillLines));
  } catch (const quill::RuntimeError& e) {
    ReportRuntimeError(e);
    code = e.code();
  }
  console->Finish(code);
  if (state) ReportNotes(*state);
  if (!session.Finish()) std::fprintf(stderr, "quillplay: cannot write the transcript: %s\n", std::strerror(errno));
  if (!output->Finish()) {
    std::fprintf(stderr, "quillplay: cannot write the output to %s: %s\n", outName.c_str(),
                 std::strerror(output->Error()));
    return kOutputError;
  }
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

void AddReaderOptions(CLI::App& app, Options& opt, CLI::Option* headless) {
  app.add_option("--record", opt.recordPath,
                 "Write the session as a key script that --headless --keys replays "
                 "(every key and click with its timing, a snap at every choice)")
      ->type_name("FILE")
      ->excludes(headless);
  app.add_option("--transcript", opt.transcriptPath,
                 "At every wait, write the screen's text and what can be done now as plain "
                 "UTF-8 (\"-\": standard error, for a screen reader in a second pane)")
      ->type_name("FILE");
  app.add_option("--seed", opt.seedText, "Shuffle quizzes and tests (and pick random pitches) from N instead of the clock")
      ->type_name("N");
  app.add_option("--pace", opt.paceText,
                 "Scale the lesson's delays by FACTOR (2 twice as slow, 0.5 twice as fast, 0 no delays; default 1)")
      ->type_name("FACTOR");
  app.add_option_function<std::string>(
         "--mouse",
         [&opt](const std::string& v) {
           opt.mouseText = v;
           opt.mouse = v != "off";
           opt.point = v == "point";
         },
         "classic (default): the mouse moves the highlight and a click chooses the lit choice; "
         "point: a left click on a choice chooses it, motion moves nothing; "
         "off: no mouse at all (the terminal's own selection keeps working)")
      ->type_name("classic|point|off")
      ->check(CLI::IsMember({"classic", "point", "off"}));
  app.add_option("--chapter", opt.chapter,
                 "Start at chapter NAME (its menu follows when it ends)")
      ->type_name("NAME");
}

// Checks the readers' options and opens their outputs, before any host
// takes the screen. "" when all is well, else the message.
std::string PrepareReaderOptions(Options& opt) {
  if (!opt.seedText.empty()) {
    const auto n = ParseMilliseconds(opt.seedText);
    if (!n) return "--seed must be a whole number, 0 or more";
    opt.seed = static_cast<uint64_t>(*n);
  }
  if (!opt.paceText.empty()) {
    char* end = nullptr;
    errno = 0;
    const double f = std::strtod(opt.paceText.c_str(), &end);
    if (end == opt.paceText.c_str() || *end != '\0' || errno != 0 || !std::isfinite(f) || f < 0 || f > 100)
      return "--pace must be a number from 0 to 100";
    opt.pace = f;
  }
  if (opt.headless && !opt.mouse)
    return "--mouse off is for the terminal and the window; a headless run takes only the script's mouse items";
  if (!opt.chapter.empty()) {
    const std::string base = quill::FileBaseName(opt.chapter);
    if (base.empty() || (!quill::FindLessonFile(opt.lessonDir, base + ".chp") &&
                         !quill::FindLessonFile(opt.lessonDir, base + ".bin")))
      return "--chapter " + opt.chapter + ": the lesson has no such chapter (" + base + ".chp or " + base + ".bin)";
    opt.chapter = base;
  }
  // Every output of the run: none may be a lesson file, lie in the lesson
  // directory or be another output (or the key script).
  const std::vector<std::pair<std::string, std::string>> outputs{
      {"--record", opt.recordPath}, {"--transcript", opt.transcriptPath == "-" ? "" : opt.transcriptPath},
      {"--out", opt.outPath},       {"--audio-out", opt.audioOut},
      {"--keys", opt.keysPath == "-" ? "" : opt.keysPath}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& [name, path] = outputs[i];
    if (path.empty()) continue;
    if (std::string problem = quill::OutputProblem(path, opt.lessonDir); !problem.empty())
      return name + " " + problem;
    for (size_t j = 0; j < outputs.size(); ++j) {
      const std::string& other = outputs[j].second;
      if (j == i || other.empty()) continue;
      if (quill::SameFile(path, other) || fs::path(path).lexically_normal() == fs::path(other).lexically_normal())
        return name + " " + path + " would write over " + other;
    }
  }
  if (opt.transcriptPath == "-" && !opt.headless && !opt.window && ::isatty(2) && ::isatty(1)) {
    const char* err = ::ttyname(2);
    const std::string errTty = err ? err : "";
    const char* out = ::ttyname(1);
    if (!errTty.empty() && out && errTty == out)
      return "--transcript -: standard error is the terminal the lesson is shown on; "
             "send it elsewhere (2>FILE, or another terminal)";
  }
  for (auto [path, fd] : {std::pair{&opt.recordPath, &opt.recordFd}, std::pair{&opt.transcriptPath, &opt.transcriptFd}}) {
    if (path->empty()) continue;
    if (*path == "-" && fd == &opt.transcriptFd) {
      *fd = 2;
      continue;
    }
    *fd = quill::OpenOutputFile(*path);
    if (*fd < 0) return "cannot write " + *path + ": " + std::strerror(errno);
  }
  return "";
}

int Run(int argc, char** argv) {
  Options opt;
  CLI::App app{"Plays a QUILLMARK lesson: the lesson in LESSON_DIR (the current\n"
               "directory when none is given), in this terminal, in a window or headless."};
  app.set_version_flag("--version", kVersion);
  app.footer("Every option, the exit statuses and examples: man quillplay (or man ./build/quillplay.1)");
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
  AddScreenAndSoundOptions(app, opt, headless);
  AddReaderOptions(app, opt, headless);
  app.add_option("LESSON_DIR", opt.lessonDir, "The lesson's directory")->type_name("DIR");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version print what they are asked for; every error is one
    // line.
    if (e.get_exit_code() == 0) return app.exit(e);
    std::fprintf(stderr, "quillplay: %s; try --help\n", quill::OneLine(e.what()).c_str());
    return kUsageError;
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
  if (const std::string problem = NoLessonProblem(opt.lessonDir); !problem.empty()) {
    std::fprintf(stderr, "quillplay: %s\n", problem.c_str());
    return kUsageError;
  }
  if (!opt.audioOut.empty()) {
    std::string problem = quill::OutputProblem(opt.audioOut, opt.lessonDir);
    for (const std::string& other : {opt.outPath, opt.keysPath})
      if (problem.empty() && !other.empty() && other != "-" &&
          quill::SameOutput(opt.audioOut, other))
        problem = opt.audioOut + " would write over " + other;
    if (!problem.empty()) {
      std::fprintf(stderr, "quillplay: --audio-out %s\n", problem.c_str());
      return kUsageError;
    }
  }
  if (const std::string problem = PrepareReaderOptions(opt); !problem.empty()) {
    std::fprintf(stderr, "quillplay: %s\n", problem.c_str());
    return kUsageError;
  }
  if (opt.headless) {
    // A closed reader of the output is a write error, reported as one.
    std::signal(SIGPIPE, SIG_IGN);
    return PlayHeadless(opt);
  }
  return opt.window ? PlayInWindow(opt) : PlayInTerminal(opt);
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
