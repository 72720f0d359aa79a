// Small helpers for the end-to-end lesson tests: text chapters from lines,
// code-page text as the snapshots show it, and a labelled snapshot.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/headless_run.h"
#include "toolkit/cp437.h"

namespace quill::test {

// A text chapter: the lines joined by CR LF, as an editor on the old
// machines wrote them.
inline std::string TextChapter(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The bytes of a file (a source file of the repository, a lesson file).
inline std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The example tour's folder, and a copy of its files in a fresh lesson
// directory with `first` as the lesson's first chapter.
inline std::filesystem::path TourFolder() { return std::filesystem::path(QUILL_SOURCE_DIR) / "examples" / "tour"; }
inline std::filesystem::path TourCopyWith(const std::string& first) {
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(TourFolder()))
    files[f.path().filename().string()] = ReadFileBytes(f.path());
  files["$yk.chp"] = first;
  return MakeLessonDir(files);
}

// Code-page bytes as a snapshot's row text shows them.
inline std::string Glyphs(std::string_view bytes) { return Cp437ToUtf8(bytes); }

// `len` cells of a row from `col` (1-based), as UTF-8.
inline std::string RowPart(const nlohmann::json& snap, int row, int col, int len) {
  std::string text = RowText(snap, row);
  // Walk UTF-8 characters: each cell is one character.
  size_t start = 0;
  int cell = 1;
  auto next = [&text](size_t i) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    return i;
  };
  while (cell < col && start < text.size()) {
    start = next(start);
    ++cell;
  }
  size_t end = start;
  for (int i = 0; i < len && end < text.size(); ++i) end = next(end);
  return text.substr(start, end - start);
}

// The one snapshot labelled `label`; fails the test when there is none.
inline nlohmann::json SnapOf(const HeadlessRun& run, const std::string& label) {
  auto snaps = run.Snaps(label);
  EXPECT_EQ(snaps.size(), 1u) << "snapshots labelled " << label;
  return snaps.empty() ? nlohmann::json{} : snaps.front();
}

// The exit event of a run.
inline nlohmann::json ExitEvent(const HeadlessRun& run) {
  for (const auto& e : run.events)
    if (e.value("event", "") == "exit") return e;
  ADD_FAILURE() << "the run wrote no exit event";
  return {};
}

// How long the closing screen stands with nothing pressed: a fixed 3 s, then
// 599 steps of 100 ms.
constexpr int64_t kClosingMs = 3000 + 59900;

}  // namespace quill::test
