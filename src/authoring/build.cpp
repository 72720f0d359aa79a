#include "authoring/build.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>

#include "authoring/chapter.h"
#include "authoring/chapter_text.h"
#include "authoring/errors.h"
#include "authoring/yaml_source.h"
#include "files/lesson_file.h"
#include "files/script_language.h"
#include "toolkit/text.h"

namespace quill::authoring {

namespace fs = std::filesystem;

namespace {

// The source's file name without its ".yaml" or ".yml" ending, if it has one.
std::string WithoutYamlEnding(std::string name) {
  for (const std::string suffix : {".yaml", ".yml"}) {
    if (name.size() > suffix.size() && ToLowerText(name.substr(name.size() - suffix.size())) == suffix) {
      name.resize(name.size() - suffix.size());
      break;
    }
  }
  return name;
}

bool IsYamlSource(const fs::path& p) { return WithoutYamlEnding(p.filename().string()) != p.filename().string(); }

// Whether `path` is a regular file (no link) holding exactly what `produce`
// hands out, compared a piece at a time.
bool Holds(const fs::path& path, const OutputProducer& produce) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ByteFile file;
  OpenInputFile(path, file);
  bool same = true;
  produce([&](const uint8_t* data, size_t size) {
    if (!same || static_cast<int64_t>(size) > file.Size() - file.Position()) {
      same = false;
      return;
    }
    const Bytes got = file.Read(size);
    same = std::equal(got.begin(), got.end(), data);
  });
  return same && file.Position() == file.Size();
}

OutputProducer ProduceBytes(Bytes bytes) {
  auto held = std::make_shared<const Bytes>(std::move(bytes));
  return [held](const ByteConsumer& put) { put(held->data(), held->size()); };
}

// A compiled chapter made from its text form as it streams by.
struct ChapterBuild {
  FileTextSource text;
  ChapterCompiler compiler;
  ChapterBuild(const fs::path& chp, const fs::path& dir) : text(chp), compiler(text, DisplayName(chp), dir) {}
};

// The name the player reads a typed file by, where the file's kind fixes it.
std::string PlayerName(const std::string& kindExtension) {
  if (kindExtension == ".hlp") return TopicFileName(LessonBaseName, 1);
  if (kindExtension == ".hyp") return TopicFileName(LessonBaseName, 2);
  if (kindExtension == ".SCR") return "SCREENS.SCR";
  return "";
}

}  // namespace

BuildItem BuildSource(const fs::path& source, fs::path output) {
  BuildItem item;
  item.source = source;
  item.inputs.push_back(source);
  const Bytes src = ReadFileBytes(source);
  const fs::path dir = source.parent_path();
  SideFileLoader load = [&](const std::string& name, size_t line) {
    const fs::path p = dir / name;
    item.inputs.push_back(p);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec))
      FailAtLine(DisplayName(source), line, "the image " + DisplayName(p) + " is missing");
    return ReadFileBytes(p);
  };
  BuildResult r = BuildFromYaml(std::string(src.begin(), src.end()), DisplayName(source), load);
  if (output.empty()) {
    std::string name = PlayerName(r.kindExtension);
    if (name.empty()) {
      name = WithoutYamlEnding(source.filename().string());
      if (ToLowerText(fs::path(name).extension().string()) != ToLowerText(r.kindExtension))
        name += r.kindExtension;
    }
    output = dir / name;
  }
  item.output = output;
  item.produce = ProduceBytes(std::move(r.bytes));
  item.upToDate = Holds(item.output, item.produce);
  return item;
}

std::vector<BuildItem> PlanLessonBuild(const fs::path& dir) {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::error_code ec;
    if (e.is_regular_file(ec) && !e.is_symlink(ec)) names.push_back(e.path());
  }
  std::sort(names.begin(), names.end());
  std::vector<BuildItem> items;
  for (const auto& p : names) {
    if (IsYamlSource(p)) {
      BuildItem item = BuildSource(p);
      // The player finds a file blind to case: an existing one of that name
      // is the one rebuilt, never joined by a second that differs in case.
      if (auto existing = FindLessonFile(dir, item.output.filename().string());
          existing && existing->filename() != item.output.filename())
        item = BuildSource(p, *existing);
      items.push_back(std::move(item));
      continue;
    }
    if (ToLowerText(p.extension().string()) != ".chp") continue;
    // A compiled chapter is built only where one already stands beside its
    // text form: the player runs it in the text form's place.
    auto compiled = FindLessonFile(dir, p.stem().string() + ".bin");
    if (!compiled) continue;
    BuildItem item;
    item.source = p;
    item.output = *compiled;
    auto chapter = std::make_shared<ChapterBuild>(p, dir);
    chapter->compiler.Prepare();
    item.inputs.push_back(p);
    const auto& blocks = chapter->compiler.BlockFiles();
    item.inputs.insert(item.inputs.end(), blocks.begin(), blocks.end());
    item.produce = [chapter](const ByteConsumer& put) { chapter->compiler.Emit(put); };
    item.upToDate = Holds(item.output, item.produce);
    items.push_back(std::move(item));
  }
  // Blind to case, as the player finds them.
  std::map<std::string, const BuildItem*> byOutput;
  for (const auto& item : items) {
    const auto [it, fresh] = byOutput.emplace(ToUpperText(item.output.filename().string()), &item);
    if (!fresh)
      FailInFile(DisplayName(item.output), "is built from both " + DisplayName(it->second->source) + " and " +
                                               DisplayName(item.source) + "; keep one of them");
  }
  return items;
}

std::string BuiltLine(const BuildItem& item) {
  return "built " + DisplayName(item.output) + " from " + DisplayName(item.source);
}

}  // namespace quill::authoring
