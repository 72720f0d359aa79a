/*
 * Registers three subcommands that turn headless lesson runs into pictures, and runs the one the
 * command line chose. Add binds the options to the fields of PictureCommands, so it must come
 * before the parse, and the object must stay in place until RunChosen has read those fields. The
 * render and screen commands read an existing run into snapshots and write them in another form;
 * preview instead has a player program play the lessons. Results are announced on standard output,
 * and a refused file leaves as AuthoringError for the caller to report.
 */
#include "picture_commands.h"

#include <filesystem>
#include <iostream>

#include <unistd.h>

#include <thread>

#include "authoring/binary.h"
#include "authoring/preview.h"
#include "authoring/render.h"
#include "authoring/snapshots.h"
#include "toolkit/cell_font.h"

namespace fs = std::filesystem;
using namespace quill::authoring;

namespace {

// Turns a FontError into an AuthoringError, so that the caller reports it as a refused file. The
// hint about the package is added only when no path was given, since it would not help with a font
// the user named.
quill::CellFont LoadFont(const std::string& path) {
  try {
    return quill::LoadCellFont(path.empty() ? quill::kDefaultFontPath : path);
  } catch (const quill::FontError& e) {
    std::string msg = e.what();
    if (path.empty())
      msg += std::string(" (install the Debian package ") + quill::kDefaultFontPackage + ", or give --font FILE)";
    throw AuthoringError(msg);
  }
}

// Gives "menu" at 1200 ms, with the quotes, for a labelled snapshot and snapshot at 1200 ms for
// one without a label.
std::string Caption(const Snapshot& s) {
  return (s.label.empty() ? std::string("snapshot") : "\"" + s.label + "\"") + " at " + std::to_string(s.t) + " ms";
}

// OUT-01.png, OUT-02.png...: as many digits as the count needs, two at least.
std::string Numbered(size_t k, size_t count) {
  // With a count of 5 the width is 2 and k = 3 gives "03"; with a count of 120 the width is 3 and
  // k = 7 gives "007". Equal widths keep the files in order when sorted by name. The inner min
  // keeps the unsigned subtraction from wrapping if k has more digits than the width.
  std::string n = std::to_string(k);
  const size_t width = std::max<size_t>(2, std::to_string(count).size());
  return std::string(width - std::min(width, n.size()), '0') + n;
}

int Render(const fs::path& run, const std::string& label, bool haveLabel, const std::string& format,
           fs::path out, const std::string& fontPath) {
  const std::vector<Snapshot> all = ReadSnapshots(ReadFileBytes(run), DisplayName(run));
  // Pointers spare a copy of each screen; `all` must stay alive and unchanged while they are used.
  std::vector<const Snapshot*> chosen;
  if (haveLabel)
    chosen.push_back(&SnapshotLabelled(all, label, DisplayName(run)));
  else
    for (const auto& s : all) chosen.push_back(&s);
  const std::vector<fs::path> inputs{run};

  if (format == "png") {
    // The font is loaded for PNG only, so the other formats work on a machine without one.
    const quill::CellFont font = LoadFont(fontPath);
    // A single picture, from --label or from a run with one snapshot, gets the plain name without
    // a number.
    if (chosen.size() == 1) {
      if (out.empty()) out = fs::path(run).replace_extension(".png");
      WriteOutputFile(out, PngOf(chosen[0]->cells, font), inputs);
      std::cout << "wrote " << DisplayName(out) << "\n";
      return 0;
    }
    // The number goes before the extension, so a ".png" in the given name is taken off first:
    // "shots.png" becomes "shots-01.png", "shots-02.png". Another ending, as in "v1.2", is kept as
    // part of the name.
    fs::path base = out.empty() ? fs::path(run).replace_extension("") : out;
    if (base.extension() == ".png") base.replace_extension("");
    fs::path first, last;
    for (size_t k = 0; k < chosen.size(); ++k) {
      last = base.string() + "-" + Numbered(k + 1, chosen.size()) + ".png";
      if (k == 0) first = last;
      WriteOutputFile(last, PngOf(chosen[k]->cells, font), inputs);
    }
    std::cout << "wrote " << chosen.size() << " pictures, " << DisplayName(first) << " to " << DisplayName(last)
              << "\n";
    return 0;
  }
  if (format == "html") {
    std::vector<HtmlScreen> screens;
    // Each entry points at cells inside `all`, which outlives the page being built.
    for (const Snapshot* s : chosen) screens.push_back({Caption(*s), &s->cells});
    if (out.empty()) out = fs::path(run).replace_extension(".html");
    WriteOutputFile(out, HtmlPage(run.filename().string(), screens), inputs);
    std::cout << "wrote " << DisplayName(out) << "\n";
    return 0;
  }
  // The option's check admits four formats, so what arrives here is ansi or txt.
  std::string text;
  for (size_t k = 0; k < chosen.size(); ++k) {
    if (k > 0) text += "\n";
    text += format == "ansi" ? AnsiOf(chosen[k]->cells) : TextOf(chosen[k]->cells);
  }
  // No "wrote" line on this path, because it would mix with the text itself.
  if (out.empty() || out == "-") {
    std::cout << text << std::flush;
    return 0;
  }
  WriteOutputFile(out, text, inputs);
  std::cout << "wrote " << DisplayName(out) << "\n";
  return 0;
}

int Screen(const fs::path& run, const std::string& label, bool haveLabel, const fs::path& out) {
  const std::vector<Snapshot> all = ReadSnapshots(ReadFileBytes(run), DisplayName(run));
  // Without a label the last snapshot is taken, where render would take them all.
  const Snapshot& s = haveLabel ? SnapshotLabelled(all, label, DisplayName(run)) : all.back();
  WriteOutputFile(out, ScreenImage(s.cells), {run});
  std::cout << "wrote " << DisplayName(out) << " (the screen of " << Caption(s) << ")\n";
  return 0;
}

fs::path PlayerBeside(const char* argv0) {
  std::error_code ec;
  // On Linux this link leads to the running executable, even when it was started through PATH. If
  // it cannot be read, argv[0] is resolved against the current directory instead.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path() / "quillplay";
}

int Preview(const std::vector<std::string>& lessons, fs::path out, fs::path player, int jobs,
            const std::string& fontPath, const char* argv0) {
  if (player.empty()) player = PlayerBeside(argv0);
  std::error_code ec;
  // Checked before the font is loaded or a lesson is played. The test for a regular file is needed
  // beside access, because a directory can have execute permission too.
  if (!fs::is_regular_file(player, ec) || ::access(player.c_str(), X_OK) != 0)
    FailInFile(DisplayName(player), "is not a quillplay that can be run (give --player PATH)");
  const quill::CellFont font = LoadFont(fontPath);
  if (out.empty()) out = "preview";
  PreviewOptions options;
  options.player = player;
  options.outDir = out;
  // Only a pointer is stored; `font` lives to the end of this function and so covers the calls
  // below.
  options.font = &font;
  std::vector<PreviewResult> results;
  if (lessons.size() == 1) {
    results.push_back(PreviewLesson(lessons[0], options));
  } else {
    std::vector<fs::path> dirs(lessons.begin(), lessons.end());
    // Zero is the default when -j is absent, as the option itself accepts 1 to 256.
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    results = PreviewLessons(dirs, options, jobs);
  }
  bool complete = true;
  for (const auto& r : results) {
    std::cout << DisplayName(r.lesson) << ": " << r.pages.size() << (r.pages.size() == 1 ? " page" : " pages") << " in " << DisplayName(r.sheet) << "\n";
    // A lesson that did not end still has its page count printed above; the loop goes on to the
    // others, and the status becomes 1.
    if (!r.ended) {
      std::cerr << DisplayName(r.lesson) << ": error: " << r.note << "\n";
      complete = false;
    }
  }
  if (lessons.size() > 1) std::cout << "wrote " << DisplayName(out / "index.html") << "\n";
  return complete ? 0 : 1;
}

}  // namespace

// The subcommands share fields such as `run`, `label`, `out` and `font`, since only one of them is
// run. The --format of render is its own option: after the word render it sets this field, not the
// app's format for diagnostics.
void PictureCommands::Add(CLI::App& app) {
  render = app.add_subcommand("render", "Turn the snapshots of a headless run into pictures: PNG, HTML, ANSI or text");
  render->add_option("RUN", run, "the JSON Lines of a headless run (quillplay --headless --out RUN)")->required();
  render->add_option("--label", label, "only the first snapshot labelled L (default: every snapshot)");
  render->add_option("--format", format, "png (default), html, ansi or txt")
      ->check(CLI::IsMember({"png", "html", "ansi", "txt"}));
  render->add_option("-o,--output", out,
                     "the output; for several PNGs the first part of their names (OUT-01.png...); "
                     "default: beside RUN, or standard output for ansi and txt");
  render->add_option("--font", font, "an 8 x 16 .hex or .psf font for PNGs (default: GNU Unifont)");

  screen = app.add_subcommand("screen", "Write the 4000-byte library screen image of a headless run's snapshot");
  screen->add_option("RUN", run, "the JSON Lines of a headless run")->required();
  screen->add_option("--label", label, "the first snapshot labelled L (default: the run's last snapshot)");
  screen->add_option("-o,--output", out, "the screen image to write")->required();

  preview = app.add_subcommand("preview", "Play lessons headless and write a picture of every page and a contact sheet");
  preview->add_option("LESSON_DIR", lessons, "the lesson directories")->required();
  preview->add_option("-o,--output", out, "the folder of the pictures and index.html (default: preview)");
  preview->add_option("--player", player, "the quillplay to run (default: the one beside quillmark)");
  preview->add_option("-j,--jobs", jobs, "lessons played at once (default: the machine's cores)")
      ->check(CLI::Range(1, 256));
  preview->add_option("--font", font, "an 8 x 16 .hex or .psf font for the pictures (default: GNU Unifont)");
}

std::optional<int> PictureCommands::RunChosen(const char* argv0) {
  // Counts uses of --label instead of looking at its text, so an empty label given on purpose
  // still selects by label.
  const bool haveLabel = (render && render->count("--label")) || (screen && screen->count("--label"));
  if (render && *render) return Render(run, label, haveLabel, format, out, font);
  if (screen && *screen) return Screen(run, label, haveLabel, out);
  if (preview && *preview) return Preview(lessons, out, player, jobs, font, argv0);
  // An empty result, unlike status 0, tells the caller that no command here was chosen.
  return std::nullopt;
}
