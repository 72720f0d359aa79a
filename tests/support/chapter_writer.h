// Writes compiled chapters and lesson folders for tests, independently of
// the authoring toolchain: a list of script lines becomes the header (page
// table and question table) and the shifted body, exactly as the player
// reads them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quill::test {

// One script line stored the compiled way: every character shifted, then
// the shifted end byte.
std::string EncodeLine(std::string_view line);

// Bytes stored as they are behind a line (inline menu, quiz or test data).
struct RawBytes {
  std::string bytes;
};
using ChapterItem = std::variant<std::string, RawBytes>;

// A compiled chapter from its script lines. The page table holds, for each
// page mark (a line that starts with "%" or the byte 136, as the player
// counts them), the offset just behind that line, up to 150 entries. The
// question table comes from label lines: "@Qq" and "@Cq" (q one digit) give
// the offset just behind the label of question q; "@k" (k 1..6) gives answer
// offset k of the question of the last "@Qq" before it. Q is the highest
// question number labelled, or -1. CompileItemsForTest also takes raw bytes
// between lines; they count for the offsets but are never lines themselves.
std::string CompileForTest(const std::vector<std::string>& lines);
std::string CompileItemsForTest(const std::vector<ChapterItem>& items);

// A header spelled out field by field, for headers that are wrong on
// purpose. The counts are written as given, whatever the vectors hold; the
// file is padded to the body offset unless `pad` is false.
struct RawAnswerList {
  uint8_t count = 0;
  std::vector<int32_t> offsets;
};
struct RawHeader {
  std::string signature = std::string("\x03" "CHP", 4);
  uint8_t pageCount = 0;
  std::vector<int32_t> pages;
  int16_t q = -1;
  std::vector<int32_t> qOffsets;
  std::vector<int32_t> cOffsets;
  std::vector<RawAnswerList> answers;
  bool pad = true;
};
std::string BuildCompiled(const RawHeader& header, const std::string& body = {});

// A lesson folder in a fresh temporary directory, removed with its files.
class TempLesson {
 public:
  TempLesson();
  ~TempLesson();
  TempLesson(const TempLesson&) = delete;
  TempLesson& operator=(const TempLesson&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace quill::test
