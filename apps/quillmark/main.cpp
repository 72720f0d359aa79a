// quillmark: the authoring toolchain. Compiles and decompiles chapters,
// builds and unpacks the typed lesson files, lints a lesson, describes files.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "authoring/binary.h"
#include "authoring/build.h"
#include "authoring/chapter.h"
#include "authoring/chapter_text.h"
#include "authoring/decompile.h"
#include "authoring/errors.h"
#include "authoring/info.h"
#include "authoring/lint.h"
#include "authoring/starter.h"
#include "authoring/yaml_source.h"
#include "picture_commands.h"
#include "toolkit/text.h"

namespace fs = std::filesystem;
constexpr const char* kVersion = "0.1.0";
// Exit statuses: 0 done, 1 a file refused (or lint found an error), 2 a
// usage error, 70 an internal failure or exhausted memory.
constexpr int kRefused = 1;
constexpr int kUsageError = 2;
constexpr int kInternalError = 70;
using namespace quill::authoring;

namespace {

// How diagnostics are written: as compilers write them, or JSON Lines.
DiagnosticFormat gFormat = DiagnosticFormat::Text;

// The note takes its form from gFormat, as findings do, and goes to standard error, apart from
// what the commands print on standard output. Run sets gFormat after the parse, so a note written
// earlier would come out as text whatever --format says.
void Note(const std::string& file, const std::string& message) {
  std::cerr << FormatDiagnostic(Finding{file, 0, false, message}, "note", gFormat) << "\n";
}

// Changes a copy, and only the last extension: "a.b.chp" with ".bin" gives "a.b.bin". A name
// without an extension gains one.
fs::path WithExtension(const fs::path& p, const std::string& ext) {
  fs::path out = p;
  out.replace_extension(ext);
  return out;
}

// Reads the chapter twice as it streams by (checks and tables, then the
// bytes), so memory does not grow with its size.
int Compile(const fs::path& in, fs::path out, bool utf8, bool force) {
  if (out.empty()) out = WithExtension(in, ".bin");
  FileTextSource src(in);
  // A bare file name has an empty parent path, so "." stands in for the folder the chapter lies
  // in.
  fs::path dir = in.parent_path().empty() ? fs::path(".") : in.parent_path();
  ChapterCompiler compiler(src, DisplayName(in), dir, {utf8});
  // The first pass runs before WriteOutputStream is called, so a chapter refused here by an
  // exception leaves an existing output as it was.
  compiler.Prepare();
  std::vector<fs::path> inputs{in};
  // The block files are sources of the output too, so they are handed to the writer as inputs next
  // to the chapter itself.
  inputs.insert(inputs.end(), compiler.BlockFiles().begin(), compiler.BlockFiles().end());
  WriteOutputStream(out, [&](const ByteConsumer& put) { compiler.Emit(put); }, inputs, force);
  if (compiler.AppendedEnd()) Note(DisplayName(in), "the chapter does not end with \"#X\"; the compiled form ends with one");
  return 0;
}

int Decompile(const fs::path& in, fs::path out, bool utf8, bool force) {
  if (out.empty()) out = WithExtension(in, ".chp");
  DecompileChapterFile(in, DisplayName(in), out, {utf8}, force);
  return 0;
}

int Unpack(const fs::path& in, fs::path out, bool force) {
  // The extension is added, not replaced: "$yk.hlp" becomes "$yk.hlp.yaml". The old extension
  // stays visible, and two files that differ only in extension get different default sources.
  if (out.empty()) out = fs::path(in.string() + ".yaml");
  quill::ByteFile file;
  OpenInputFile(in, file);
  std::string stem = in.stem().string();
  UnpackResult r = UnpackToYaml(file, DisplayName(in), stem);
  std::vector<OutputFile> outs{{out, Bytes(r.yaml.begin(), r.yaml.end())}};
  // Side files follow the YAML file, not the input: with -o src/a.yaml they land in src/.
  for (const auto& s : r.sideFiles) outs.push_back({out.parent_path() / s.name, s.data});
  WriteOutputs(outs, {in}, force);
  if (r.fillerDiffers)
    Note(DisplayName(in), "unused bytes (string filler, unread space) are not kept; build writes them as zeros");
  return 0;
}

// Builds one source, or every file of a lesson folder from its source; with
// `check` writes nothing and names the files that are stale (status 1).
int Build(const fs::path& in, const fs::path& out, bool force, bool check) {
  // With an error code, is_directory returns false for a missing path instead of throwing, so such
  // a path goes on to BuildSource as a single source.
  std::error_code ec;
  const bool folder = fs::is_directory(in, ec);
  if (folder && !out.empty()) FailInFile(DisplayName(in), "is a lesson folder: its files keep their own names (no -o)");
  // A single source becomes a list of one, so the check and the write loops below serve both
  // cases.
  std::vector<BuildItem> items = folder ? PlanLessonBuild(in) : std::vector<BuildItem>{BuildSource(in, out)};
  if (check) {
    int stale = 0;
    for (const auto& item : items) {
      if (item.upToDate) continue;
      std::cout << DisplayName(item.output) << ": stale (build it from " << DisplayName(item.source) << ")\n";
      ++stale;
    }
    // The count only decides between two statuses: one stale file or ten, the result is 1.
    return stale == 0 ? 0 : kRefused;
  }
  // Every output is checked before any is written.
  for (const auto& item : items) {
    // A refusal thrown for the last item still comes before the first write, so it cannot leave a
    // folder half rebuilt. Files that are up to date pass through these checks as well, though the
    // loop below skips them.
    RefuseInputAsOutput(item.output, item.inputs);
    CheckOutputPath(item.output, force);
  }
  int written = 0;
  for (const auto& item : items) {
    // In a folder a file that is up to date is left as it is.
    if (folder && item.upToDate) continue;
    // A source named by itself is written even when its output is up to date; only a folder build
    // skips.
    WriteOutputStream(item.output, item.produce, item.inputs, force);
    std::cout << BuiltLine(item) << "\n";
    ++written;
  }
  if (folder && written == 0) std::cout << DisplayName(in) << ": every file is up to date\n";
  return 0;
}

int Lint(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) FailInFile(DisplayName(dir), "not a lesson directory");
  auto findings = LintLesson(dir);
  bool errors = false;
  // Every finding is printed, and a single error among them is enough for status 1. Findings that
  // are not errors leave the status at 0.
  for (const auto& f : findings) {
    std::cout << FormatFinding(f, gFormat) << "\n";
    errors = errors || f.error;
  }
  return errors ? 1 : 0;
}

int New(const fs::path& dir) {
  const auto written = WriteStarterLesson(dir);
  std::cout << "wrote a new lesson of " << written.size() << " files in " << DisplayName(dir)
            << "; play it with: quillplay " << DisplayName(dir) << "\n";
  return 0;
}

int Info(const fs::path& in) {
  std::cout << DescribeLessonFile(in, DisplayName(in));
  return 0;
}

// Declares the subcommands, checks the first word, parses, then runs the one command that was
// chosen. Parse errors end here with status 2 and AuthoringError from a command with status 1;
// other exceptions pass on to main, which turns them into 70.
int Run(int argc, char** argv) {
  CLI::App app{"quillmark: the authoring toolchain of Quillmark lessons"};
  app.set_version_flag("--version", std::string("quillmark ") + kVersion);
  app.footer("Every subcommand, its options, the exit statuses and examples: man quillmark "
             "(or man ./build/quillmark.1)");
  app.require_subcommand(1);
  // Lets a subcommand hand options it does not know to the app, so "lint DIR --format json" works
  // as well as "--format json lint DIR". Subcommands inherit this setting when they are created,
  // so it must stay ahead of the add_subcommand calls.
  app.fallthrough();
  std::string format = "text";
  app.add_option("--format", format, "how diagnostics are written: text (FILE:LINE:COLUMN: error: message) or json (one object a line)")
      ->check(CLI::IsMember({"text", "json"}));

  // Several subcommands bind their options to these same variables, which works because one
  // command runs per call. An empty `out` means that -o was not given, and the command picks its
  // default name.
  std::string in, out;
  bool utf8 = false, force = false;

  auto* compile = app.add_subcommand("compile", "Compile a text chapter (.chp) to its compiled form (.bin)");
  compile->add_option("CHAPTER", in, "the text chapter")->required();
  compile->add_option("-o,--output", out, "the compiled chapter (default: the same name with .bin)");
  compile->add_flag("--utf8", utf8, "the source is UTF-8, not code page 437");
  compile->add_flag("--force", force, "replace an output that is a symbolic link (the link itself)");

  auto* decompile = app.add_subcommand("decompile", "Turn a compiled chapter back into a text chapter and its block files");
  decompile->add_option("CHAPTER", in, "the compiled chapter")->required();
  decompile->add_option("-o,--output", out, "the text chapter (default: the same name with .chp)");
  decompile->add_flag("--utf8", utf8, "write the text chapter in UTF-8, not code page 437");
  decompile->add_flag("--force", force, "replace existing files that differ, and links (the links themselves)");

  auto* unpack = app.add_subcommand("unpack", "Write a menu, quiz, test, help, hypertext or screen file as a YAML source");
  unpack->add_option("FILE", in, "the lesson file")->required();
  unpack->add_option("-o,--output", out, "the source (default: FILE.yaml); screen images go beside it");
  unpack->add_flag("--force", force, "replace existing files that differ, and links (the links themselves)");

  bool check = false;
  auto* build = app.add_subcommand(
      "build", "Build a menu, quiz, test, help, hypertext or screen file from its YAML source, or every file of a lesson folder");
  build->add_option("SOURCE", in, "the YAML source, or a lesson folder")->required();
  build->add_option("-o,--output", out,
                    "the lesson file (default: the name the player reads: $yk.hlp, $yk.hyp, SCREENS.SCR; for a menu, "
                    "quiz or test the source's name without .yaml, with the kind's extension)");
  build->add_flag("--check", check, "write nothing; name each file that is stale (status 1 if any)");
  build->add_flag("--force", force, "replace an output that is a symbolic link (the link itself)");

  std::string dir = ".";
  auto* lint = app.add_subcommand("lint", "Check a whole lesson from its first chapter on");
  lint->add_option("LESSON_DIR", dir, "the lesson directory (default: the current one)");

  auto* info = app.add_subcommand("info", "Show the kind and a summary of any lesson file");
  info->add_option("FILE", in, "the lesson file")->required();

  std::string newDir;
  auto* create = app.add_subcommand("new", "Write a small starter lesson, with the sources of all its files, into a new folder");
  create->add_option("DIR", newDir, "the folder to make (new, or empty)")->required();
  // The options are bound to fields of this object, so it has to live until RunChosen has
  // returned. Adding them before the check below also puts their names among the known
  // subcommands.
  PictureCommands pictures;
  pictures.Add(app);

  // A first word that names no subcommand is named as such (the parser would
  // only say that a subcommand is required).
  if (argc > 1 && argv[1][0] != '-') {
    const std::string first = argv[1];
    bool known = false;
    std::string names;
    // The empty filter is needed: it yields all declared subcommands, while the call without an
    // argument yields just those already parsed, which is none at this point.
    for (const CLI::App* sub : app.get_subcommands({})) {
      known = known || sub->get_name() == first;
      names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    if (!known) {
      std::cerr << "quillmark: \"" << first << "\" is not a subcommand (one of " << names
                << "); try --help\n";
      return kUsageError;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version print what they are asked for; every error is one
    // line.
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "quillmark: " << quill::OneLine(e.what()) << "; try --help\n";
    return kUsageError;
  }

  // Set before any command runs, so that notes and findings all follow the chosen format.
  gFormat = format == "json" ? DiagnosticFormat::Json : DiagnosticFormat::Text;
  try {
    // A subcommand converts to true when the command line named it.
    if (*compile) return Compile(in, out, utf8, force);
    if (*decompile) return Decompile(in, out, utf8, force);
    if (*unpack) return Unpack(in, out, force);
    if (*build) return Build(in, out, force, check);
    if (*lint) return Lint(dir);
    if (*info) return Info(in);
    if (*create) return New(newDir);
    // Asked last; an empty result means that no picture command was chosen. argv[0] helps preview
    // to find the player.
    if (auto status = pictures.RunChosen(argv[0])) return *status;
  } catch (const AuthoringError& e) {
    // One exception can carry several findings, and each gets its own line.
    for (const Finding& f : e.all()) std::cerr << FormatFinding(f, gFormat) << "\n";
    return kRefused;
  }
  return 0;
}

}  // namespace

// bad_alloc derives from std::exception, so its handler has to come first to give its own message.
// Each handler falls through to the return of 70 at the end.
int main(int argc, char** argv) {
  // No exception leaves the program: each becomes one line and a status.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "quillmark: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "quillmark: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "quillmark: internal error\n";
  }
  return kInternalError;
}
