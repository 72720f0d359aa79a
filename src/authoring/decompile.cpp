#include "authoring/decompile.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include "authoring/chapter.h"
#include "authoring/errors.h"
#include "files/script_language.h"
#include "files/line_codec.h"
#include "files/lesson_file.h"
#include "files/paths.h"
#include "toolkit/cp437.h"
#include "toolkit/text.h"

namespace quill::authoring {

namespace fs = std::filesystem;

namespace {

// Goes over a compiled chapter as it streams by and turns it into its text
// form: each text line goes to `onText` (with its line end), each data block
// becomes a block file in `outs`, named as its line names it (or MENU1,
// QUIZ1, ... when the name is missing or taken by a different block).
// Memory holds one line and the block files, not the chapter.
void WalkDecompile(BlockReader& r, const std::string& fileName, const fs::path& dir, const DecompileOptions& opt,
                   std::vector<OutputFile>& outs, const std::function<void(const std::string&)>& onText) {
  // Block files by upper-cased name, so that names differing only in case
  // (the same file to the player) get the same content.
  std::map<std::string, size_t> byName;
  // The text form's first bytes, which decide how the player takes it.
  std::string first;
  size_t firstOffset = 0;
  bool any = false;
  WalkCompiledChapter(r, static_cast<size_t>(-1), [&](BodyLine& l, size_t blockEnd) {
    std::string line = l.text;
    std::replace(line.begin(), line.end(), static_cast<char>(HardSpace), ' ');
    if (l.block != BlockKind::None) {
      const int64_t back = r.Pos();
      r.Seek(static_cast<int64_t>(l.end));
      const Bytes blockBytes = r.Raw(blockEnd - l.end, "the data block");
      r.Seek(back);
      std::string sig(BlockSignature(l.block));
      Bytes file;
      file.reserve(1 + sig.size() + blockBytes.size());
      file.push_back(3);
      for (char c : sig) file.push_back(static_cast<uint8_t>(c));
      file.insert(file.end(), blockBytes.begin(), blockBytes.end());
      std::string base = FileBaseName(BlockFileName(line, l.block));
      std::string ext(BlockExtension(l.block));
      auto fits = [&](const std::string& b) {
        auto it = byName.find(ToUpperText(b + ext));
        return it == byName.end() || outs[it->second].data == file;
      };
      std::string chosen = base;
      if (base.empty() || !fits(base)) {
        std::string stem = l.block == BlockKind::Menu ? "MENU" : l.block == BlockKind::Quiz ? "QUIZ" : "TEST";
        for (int n = 1;; ++n) {
          chosen = stem + std::to_string(n);
          if (fits(chosen)) break;
        }
        if (l.block == BlockKind::Menu) {
          line = "#M" + chosen;
        } else {
          auto q = ParseQuizCommand(line);
          line = std::string("#QT,") + q->kind + "," + chosen;
        }
      }
      std::string key = ToUpperText(chosen + ext);
      if (!byName.count(key)) {
        byName[key] = outs.size();
        outs.push_back({dir / (chosen + ext), file});
      }
    }
    for (char ch : line) {
      auto b = static_cast<uint8_t>(ch);
      if (!opt.utf8 && (b == '\r' || b == '\n' || b == 26))
        FailAtOffset(fileName, l.offset,
                     "the line holds the byte " + std::to_string(b) +
                         ", which a text chapter cannot hold (decompile with --utf8 to keep it as its glyph)");
    }
    std::string text;
    if (opt.utf8) {
      text = Cp437ToUtf8(line);
      if (Utf8ToCp437(text) != line)
        FailAtOffset(fileName, l.offset, "the line holds a byte that has no glyph of its own in UTF-8");
    } else {
      text = line;
    }
    text += "\n";
    if (!any) firstOffset = l.offset;
    any = true;
    if (first.size() < 4) first += text.substr(0, 4 - first.size());
    onText(text);
  });
  // The text form is read by the same first-four-bytes rule: one whose first
  // line would make it a compiled chapter or a file of another kind cannot
  // be written (in UTF-8 its first byte is never 3).
  if (!opt.utf8) {
    const std::span<const uint8_t> head(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    if (ChapterFormOf(head) != ChapterForm::Text)
      FailAtOffset(fileName, any ? firstOffset : 0,
                   "the first line begins with the kind signature \"" + first.substr(1, 3) +
                       "\", so its text form would not be read as a text chapter (decompile with --utf8)");
  }
}

// Compares what is produced, chunk by chunk, with a file's bytes.
class FileComparer {
 public:
  explicit FileComparer(const fs::path& path) {
    try {
      OpenInputFile(path, file_);
    } catch (const AuthoringError&) {
      same_ = false;
    }
  }
  void Take(const std::string& chunk) {
    if (!same_) return;
    if (static_cast<int64_t>(chunk.size()) > file_.Size() - file_.Position()) {
      same_ = false;
      return;
    }
    const Bytes got = file_.Read(chunk.size());
    same_ = std::equal(got.begin(), got.end(), chunk.begin(), chunk.end(),
                       [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
  }
  bool Same() { return same_ && file_.Position() == file_.Size(); }

 private:
  ByteFile file_;
  bool same_ = true;
};

}  // namespace

std::vector<OutputFile> DecompileChapter(const Bytes& data, const std::string& fileName, const fs::path& outPath,
                                         const DecompileOptions& opt) {
  std::vector<OutputFile> outs;
  std::string text;
  Friendly([&] {
    BlockReader r(data, fileName);
    WalkDecompile(r, fileName, outPath.parent_path(), opt, outs, [&](const std::string& t) { text += t; });
  });
  outs.insert(outs.begin(), {outPath, Bytes(text.begin(), text.end())});
  return outs;
}

std::vector<fs::path> DecompileChapterFile(const fs::path& in, const std::string& fileName, const fs::path& outPath,
                                           const DecompileOptions& opt, bool force) {
  ByteFile file;
  OpenInputFile(in, file);
  auto walk = [&](std::vector<OutputFile>& outs, const std::function<void(const std::string&)>& onText) {
    Friendly([&] {
      BlockReader r(file, fileName);
      WalkDecompile(r, fileName, outPath.parent_path(), opt, outs, onText);
    });
  };
  // The first pass checks every line, gathers the block files and compares
  // the text form with an existing output; nothing is written before it
  // ends.
  struct stat st {};
  std::optional<FileComparer> existing;
  if (::lstat(outPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !SameFile(outPath, in)) existing.emplace(outPath);
  std::vector<OutputFile> blocks;
  walk(blocks, [&](const std::string& t) {
    if (existing) existing->Take(t);
  });
  RefuseInputAsOutput(outPath, {in});
  const OutputKind kind = CheckOutputPath(outPath, force);
  const bool same = kind == OutputKind::Regular && existing && existing->Same();
  if (kind == OutputKind::Regular && !same && !force)
    FailInFile(DisplayName(outPath), "exists and differs from what would be written; use --force to replace it");
  // The block files are checked before anything is written, then written.
  std::vector<fs::path> written = WriteOutputs(blocks, {in}, force);
  if (!same) {
    WriteOutputStream(
        outPath,
        [&](const ByteConsumer& put) {
          std::vector<OutputFile> again;
          walk(again, [&](const std::string& t) { put(reinterpret_cast<const uint8_t*>(t.data()), t.size()); });
        },
        {in}, force);
    written.insert(written.begin(), outPath);
  }
  return written;
}

std::vector<fs::path> WriteOutputs(const std::vector<OutputFile>& outs, const std::vector<fs::path>& inputs,
                                   bool force) {
  std::vector<const OutputFile*> todo;
  for (const auto& o : outs) {
    RefuseInputAsOutput(o.path, inputs);
    // A link is refused (or with --force replaced) before anything is read
    // through it; a terminal, a pipe or a device is written into as it is.
    const OutputKind kind = CheckOutputPath(o.path, force);
    if (kind == OutputKind::Regular) {
      if (ReadFileBytes(o.path) == o.data) continue;
      if (!force)
        FailInFile(DisplayName(o.path), "exists and differs from what would be written; use --force to replace it");
    }
    todo.push_back(&o);
  }
  std::vector<fs::path> written;
  for (const auto* o : todo) {
    WriteOutputFile(o->path, o->data, inputs, force);
    written.push_back(o->path);
  }
  return written;
}

}  // namespace quill::authoring
