#include "authoring/decompile.h"

#include <algorithm>
#include <span>
#include <map>

#include "authoring/chapter.h"
#include "authoring/errors.h"
#include "files/script_language.h"
#include "files/line_codec.h"
#include "toolkit/cp437.h"
#include "toolkit/text.h"

namespace quill::authoring {

namespace fs = std::filesystem;

std::vector<OutputFile> DecompileChapter(const Bytes& data, const std::string& fileName, const fs::path& outPath,
                                         const DecompileOptions& opt) {
  CompiledChapterData c = ReadCompiledChapter(data, fileName);
  fs::path dir = outPath.parent_path();
  std::vector<OutputFile> outs;
  // Block files by upper-cased name, so that names differing only in case
  // (the same file to the player) get the same content.
  std::map<std::string, size_t> byName;
  std::string text;
  for (const auto& l : c.lines) {
    std::string line = l.text;
    std::replace(line.begin(), line.end(), static_cast<char>(HardSpace), ' ');
    if (l.block != BlockKind::None) {
      std::string sig(BlockSignature(l.block));
      Bytes file{3};
      file.insert(file.end(), sig.begin(), sig.end());
      file.insert(file.end(), l.blockBytes.begin(), l.blockBytes.end());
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
    if (opt.utf8) {
      std::string u = Cp437ToUtf8(line);
      if (Utf8ToCp437(u) != line)
        FailAtOffset(fileName, l.offset, "the line holds a byte that has no glyph of its own in UTF-8");
      text += u;
    } else {
      text += line;
    }
    text += "\n";
  }
  // The text form is read by the same first-four-bytes rule: one whose first
  // line would make it a compiled chapter or a file of another kind cannot
  // be written (in UTF-8 its first byte is never 3).
  if (!opt.utf8) {
    const std::span<const uint8_t> first(reinterpret_cast<const uint8_t*>(text.data()),
                                         std::min<size_t>(text.size(), 4));
    if (ChapterFormOf(first) != ChapterForm::Text)
      FailAtOffset(fileName, c.lines.empty() ? 0 : c.lines.front().offset,
                   "the first line begins with the kind signature \"" + text.substr(1, 3) +
                       "\", so its text form would not be read as a text chapter (decompile with --utf8)");
  }
  outs.insert(outs.begin(), {outPath, Bytes(text.begin(), text.end())});
  return outs;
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
