// Chapters: the compiled form as the toolchain reads it, and the compiler
// from the text form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "authoring/binary.h"
#include "authoring/script.h"

namespace quill::authoring {

struct QuestionOffsets {
  int32_t qOffset = 0;
  int32_t cOffset = 0;
  std::vector<int32_t> answers;  // 0..6
};

struct BodyLine {
  std::string text;    // unshifted; a hard space stays the byte 156
  size_t offset = 0;   // of its first byte in the file
  size_t end = 0;      // just after its end byte
  bool consumed = false;
  BlockKind block = BlockKind::None;
  Bytes blockBytes;    // the data block behind the line, as stored
};

struct CompiledChapterData {
  std::vector<int32_t> pages;  // PageTable entries 1..P
  int16_t highestQuestion = -1;
  std::vector<QuestionOffsets> questions;  // 0..Q
  size_t headerEnd = 0;
  std::vector<BodyLine> lines;
};

// Reads a whole compiled chapter, following the blocks behind the lines that
// read them. Malformed input is an AuthoringError naming the offset.
CompiledChapterData ReadCompiledChapter(const Bytes& data, const std::string& fileName);

// The same as the chapter streams by, from a reader of the file: the header
// is given back, each line of the body goes to `onLine` (its text cut to
// `keep` characters, its block not kept) with the offset just behind its
// block. Memory does not grow with the size of the chapter.
using CompiledLineVisitor = std::function<void(BodyLine& line, size_t blockEnd)>;
CompiledChapterData WalkCompiledChapter(BlockReader& r, size_t keep, const CompiledLineVisitor& onLine);

// The header alone (the tables), checked as the whole chapter's is.
CompiledChapterData ReadCompiledChapterHeader(BlockReader& r);

struct CompileOptions {
  bool utf8 = false;
};

struct CompileResult {
  Bytes bytes;
  std::vector<std::filesystem::path> blockFiles;  // the separate files read
  bool appendedEnd = false;  // a "#X" line was added at the end
  std::vector<size_t> hardSpaceLines;  // lines that got a hard space
};

// Compiles the text chapter `source` (its bytes); block files are looked up
// in `dir`. Every refusal names the file and the line.
CompileResult CompileChapter(const Bytes& source, const std::string& fileName, const std::filesystem::path& dir,
                             const CompileOptions& opt = {});

class TextSource;

// The same for a chapter read as it streams by, in memory that does not grow
// with its size: Prepare reads it once, with every check, and works out the
// header's tables; Emit reads it again and hands out the compiled bytes in
// order. Every refusal comes from Prepare.
class ChapterCompiler {
 public:
  ChapterCompiler(TextSource& source, std::string fileName, std::filesystem::path dir,
                  const CompileOptions& opt = {});
  ~ChapterCompiler();
  ChapterCompiler(const ChapterCompiler&) = delete;
  ChapterCompiler& operator=(const ChapterCompiler&) = delete;
  void Prepare();
  void Emit(const ByteConsumer& put);
  // After Prepare: the separate files the blocks come from, whether a "#X"
  // line was added at the end, the lines that got a hard space.
  const std::vector<std::filesystem::path>& BlockFiles() const;
  bool AppendedEnd() const;
  const std::vector<size_t>& HardSpaceLines() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace quill::authoring
