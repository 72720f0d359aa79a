// quillmark: the authoring toolchain. Compiles and decompiles chapters,
// builds and unpacks the typed lesson files, lints a lesson, describes files.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "authoring/binary.h"
#include "authoring/chapter.h"
#include "authoring/decompile.h"
#include "authoring/errors.h"
#include "authoring/info.h"
#include "authoring/lint.h"
#include "authoring/yaml_source.h"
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

fs::path WithExtension(const fs::path& p, const std::string& ext) {
  fs::path out = p;
  out.replace_extension(ext);
  return out;
}

int Compile(const fs::path& in, fs::path out, bool utf8) {
  if (out.empty()) out = WithExtension(in, ".bin");
  Bytes src = ReadFileBytes(in);
  fs::path dir = in.parent_path().empty() ? fs::path(".") : in.parent_path();
  CompileResult r = CompileChapter(src, DisplayName(in), dir, {utf8});
  std::vector<fs::path> inputs{in};
  inputs.insert(inputs.end(), r.blockFiles.begin(), r.blockFiles.end());
  WriteOutputFile(out, r.bytes, inputs);
  if (r.appendedEnd)
    std::cerr << DisplayName(in) << ": note: the chapter does not end with \"#X\"; the compiled form ends with one\n";
  return 0;
}

int Decompile(const fs::path& in, fs::path out, bool utf8, bool force) {
  if (out.empty()) out = WithExtension(in, ".chp");
  Bytes data = ReadFileBytes(in);
  auto outs = DecompileChapter(data, DisplayName(in), out, {utf8});
  WriteOutputs(outs, {in}, force);
  return 0;
}

int Unpack(const fs::path& in, fs::path out, bool force) {
  if (out.empty()) out = fs::path(in.string() + ".yaml");
  Bytes data = ReadFileBytes(in);
  std::string stem = in.stem().string();
  UnpackResult r = UnpackToYaml(data, DisplayName(in), stem);
  std::vector<OutputFile> outs{{out, Bytes(r.yaml.begin(), r.yaml.end())}};
  for (const auto& s : r.sideFiles) outs.push_back({out.parent_path() / s.name, s.data});
  WriteOutputs(outs, {in}, force);
  if (r.fillerDiffers)
    std::cerr << DisplayName(in)
              << ": note: unused bytes (string filler, unread space) are not kept; build writes them as zeros\n";
  return 0;
}

int Build(const fs::path& in, fs::path out) {
  Bytes src = ReadFileBytes(in);
  fs::path dir = in.parent_path();
  std::vector<fs::path> inputs{in};
  SideFileLoader load = [&](const std::string& name, size_t line) {
    fs::path p = dir / name;
    inputs.push_back(p);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec))
      FailAtLine(DisplayName(in), line, "the image " + DisplayName(p) + " is missing");
    return ReadFileBytes(p);
  };
  BuildResult r = BuildFromYaml(std::string(src.begin(), src.end()), DisplayName(in), load);
  if (out.empty()) {
    std::string name = in.filename().string();
    for (const char* suffix : {".yaml", ".yml"}) {
      std::string s(suffix);
      if (name.size() > s.size() && quill::ToLowerText(name.substr(name.size() - s.size())) == s) {
        name.resize(name.size() - s.size());
        break;
      }
    }
    fs::path stem(name);
    if (quill::ToLowerText(stem.extension().string()) != quill::ToLowerText(r.kindExtension))
      name += r.kindExtension;
    out = dir / name;
  }
  WriteOutputFile(out, r.bytes, inputs);
  return 0;
}

int Lint(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) FailInFile(DisplayName(dir), "not a lesson directory");
  auto findings = LintLesson(dir);
  bool errors = false;
  for (const auto& f : findings) {
    std::cout << FormatFinding(f) << "\n";
    errors = errors || f.error;
  }
  return errors ? 1 : 0;
}

int Info(const fs::path& in) {
  std::cout << DescribeLessonFile(in, DisplayName(in));
  return 0;
}

int Run(int argc, char** argv) {
  CLI::App app{"quillmark: the authoring toolchain of Quillmark lessons"};
  app.set_version_flag("--version", std::string("quillmark ") + kVersion);
  app.require_subcommand(1);

  std::string in, out;
  bool utf8 = false, force = false;

  auto* compile = app.add_subcommand("compile", "Compile a text chapter (.chp) to its compiled form (.bin)");
  compile->add_option("CHAPTER", in, "the text chapter")->required();
  compile->add_option("-o,--output", out, "the compiled chapter (default: the same name with .bin)");
  compile->add_flag("--utf8", utf8, "the source is UTF-8, not code page 437");

  auto* decompile = app.add_subcommand("decompile", "Turn a compiled chapter back into a text chapter and its block files");
  decompile->add_option("CHAPTER", in, "the compiled chapter")->required();
  decompile->add_option("-o,--output", out, "the text chapter (default: the same name with .chp)");
  decompile->add_flag("--utf8", utf8, "write the text chapter in UTF-8, not code page 437");
  decompile->add_flag("--force", force, "replace existing files that differ");

  auto* unpack = app.add_subcommand("unpack", "Write a menu, quiz, test, help, hypertext or screen file as a YAML source");
  unpack->add_option("FILE", in, "the lesson file")->required();
  unpack->add_option("-o,--output", out, "the source (default: FILE.yaml); screen images go beside it");
  unpack->add_flag("--force", force, "replace existing files that differ");

  auto* build = app.add_subcommand("build", "Build a menu, quiz, test, help, hypertext or screen file from its YAML source");
  build->add_option("SOURCE", in, "the YAML source")->required();
  build->add_option("-o,--output", out, "the lesson file (default: the source's name without .yaml, with the kind's extension)");

  std::string dir = ".";
  auto* lint = app.add_subcommand("lint", "Check a whole lesson from its first chapter on");
  lint->add_option("LESSON_DIR", dir, "the lesson directory (default: the current one)");

  auto* info = app.add_subcommand("info", "Show the kind and a summary of any lesson file");
  info->add_option("FILE", in, "the lesson file")->required();

  // A first word that names no subcommand is named as such (the parser would
  // only say that a subcommand is required).
  if (argc > 1 && argv[1][0] != '-') {
    const std::string first = argv[1];
    bool known = false;
    std::string names;
    for (const CLI::App* sub : app.get_subcommands({})) {
      known = known || sub->get_name() == first;
      names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    if (!known) {
      std::cerr << "quillmark: \"" << first << "\" is not a subcommand (one of " << names
                << "); see quillmark --help\n";
      return kUsageError;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kUsageError;
  }

  try {
    if (*compile) return Compile(in, out, utf8);
    if (*decompile) return Decompile(in, out, utf8, force);
    if (*unpack) return Unpack(in, out, force);
    if (*build) return Build(in, out);
    if (*lint) return Lint(dir);
    if (*info) return Info(in);
  } catch (const AuthoringError& e) {
    std::cerr << "quillmark: " << e.what() << "\n";
    return kRefused;
  }
  return 0;
}

}  // namespace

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
