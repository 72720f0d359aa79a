/*
 * Turns the bytes of a headless run into screens, and a screen into the bytes a library stores.
 * ReadSnapshots walks the run line by line, parses what is not blank as JSON and hands "snap"
 * events to CellsOf, which checks the rows and fills a ScreenCells. SnapshotLabelled then picks
 * one screen from the result, and ScreenImage interleaves its two arrays. Bad input ends in one of
 * the Fail helpers, and the code after such a call counts on it not returning.
 */
#include "authoring/snapshots.h"

#include <nlohmann/json.hpp>

#include "toolkit/cp437.h"

namespace quill::authoring {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

ScreenCells CellsOf(const nlohmann::json& snap, const std::string& file, size_t line) {
  auto fail = [&](const std::string& why) { FailAtLine(file, line, "snapshot: " + why); };
  const auto text = snap.find("text");
  const auto attr = snap.find("attr");
  if (text == snap.end() || attr == snap.end() || !text->is_array() || !attr->is_array())
    fail("no \"text\" and \"attr\" rows");
  if (text->size() != kRows || attr->size() != kRows) fail("not 25 rows");
  ScreenCells cells;
  for (int row = 0; row < kRows; ++row) {
    const auto& t = (*text)[row];
    const auto& a = (*attr)[row];
    if (!t.is_string() || !a.is_string()) fail("row " + std::to_string(row + 1) + " is not a string");
    const std::string& ts = t.get_ref<const std::string&>();
    const std::string& as = a.get_ref<const std::string&>();
    size_t at = 0;
    // DecodeUtf8 moves `at` past the character it reads, so `at` counts bytes while `col` counts
    // cells: a row of 80 box glyphs takes 240 bytes. The end test comes first, so that a short row
    // is reported before anything is decoded beyond it.
    for (int col = 0; col < kCols; ++col) {
      if (at >= ts.size()) fail("text row " + std::to_string(row + 1) + " has fewer than 80 characters");
      const auto c = DecodeUtf8(ts, at);
      const auto code = c ? UnicodeToCp437(*c) : std::nullopt;
      if (!code) fail("text row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) +
                      ": not a code page 437 glyph");
      cells.ch[row * kCols + col] = *code;
    }
    if (at != ts.size()) fail("text row " + std::to_string(row + 1) + " has more than 80 characters");
    // The length is checked before any digit is indexed. Two digits make one byte, the high one
    // first: "1E" gives 1 * 16 + 14 = 30.
    if (as.size() != 2 * kCols) fail("attr row " + std::to_string(row + 1) + " is not 160 hex digits");
    for (int col = 0; col < kCols; ++col) {
      const int hi = HexValue(as[2 * col]), lo = HexValue(as[2 * col + 1]);
      if (hi < 0 || lo < 0) fail("attr row " + std::to_string(row + 1) + " is not 160 hex digits");
      cells.attr[row * kCols + col] = static_cast<uint8_t>(hi * 16 + lo);
    }
  }
  return cells;
}

}  // namespace

std::vector<Snapshot> ReadSnapshots(const Bytes& data, const std::string& fileName) {
  std::vector<Snapshot> snaps;
  const std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
  size_t pos = 0, lineNo = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(pos, end - pos);
    pos = end + 1;
    // Counted before the blank-line test, so that the numbers in messages and in Snapshot::line
    // match the file.
    ++lineNo;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    nlohmann::json j;
    try {
      j = nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception&) {
      FailAtLine(fileName, lineNo, "not a line of a headless run (JSON Lines)");
    }
    if (!j.is_object()) FailAtLine(fileName, lineNo, "not a line of a headless run (JSON Lines)");
    const auto ev = j.find("event");
    if (ev == j.end() || *ev != "snap") continue;
    Snapshot s;
    s.line = lineNo;
    // A missing or mistyped label or time is no error: the label stays empty and the time 0.
    if (const auto l = j.find("label"); l != j.end() && l->is_string()) s.label = l->get<std::string>();
    if (const auto t = j.find("t"); t != j.end() && t->is_number_integer()) s.t = t->get<int64_t>();
    s.cells = CellsOf(j, fileName, lineNo);
    snaps.push_back(std::move(s));
  }
  if (snaps.empty()) FailInFile(fileName, "holds no snapshot (a headless run's --out writes them)");
  return snaps;
}

// The result refers into `snaps`, so the vector has to outlive it and stay unchanged.
const Snapshot& SnapshotLabelled(const std::vector<Snapshot>& snaps, const std::string& label,
                                 const std::string& fileName) {
  for (const auto& s : snaps)
    if (s.label == label) return s;
  std::string names;
  for (const auto& s : snaps) {
    // Searching with the quotes on keeps "a" from counting as listed once "ab" is; a repeated
    // label is named once.
    const std::string quoted = "\"" + s.label + "\"";
    if (names.find(quoted) == std::string::npos) names += (names.empty() ? "" : ", ") + quoted;
  }
  FailInFile(fileName, "no snapshot is labelled \"" + label + "\" (there are " + names + ")");
}

Bytes ScreenImage(const ScreenCells& cells) {
  Bytes out;
  out.reserve(2 * cells.ch.size());
  for (size_t i = 0; i < cells.ch.size(); ++i) {
    out.push_back(cells.ch[i]);
    out.push_back(cells.attr[i]);
  }
  return out;
}

}  // namespace quill::authoring
