// Help and hypertext files: an index of words, each naming a topic stored
// further on in the line encoding of compiled chapters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

constexpr int kTopicMaxEntries = 200;  // the player keeps at most 200
constexpr int kTopicMaxLineLength = 254;

struct Topic {
  uint8_t height = 0;  // lines the window is laid out for
  uint8_t width = 0;   // columns the window is laid out for
  std::vector<std::string> lines;  // without the closing "]" line
  bool operator==(const Topic&) const = default;
};

struct TopicEntry {
  std::string word;  // up to 30
  int32_t position = 0;  // as stored (reading only)
  Topic topic;
};

struct TopicFileData {
  std::string kind;  // "HLP" or "HYP"
  std::vector<TopicEntry> entries;
};

TopicFileData ReadTopicFile(const Bytes& data, const std::string& fileName);
// Writes the index, then each distinct topic once, in the order of the
// entries; entries with equal topics share one.
Bytes TopicFileBytes(const TopicFileData& t);

// The window size the player would lay a topic out for: its line count and
// its longest line.
uint8_t DefaultTopicHeight(const std::vector<std::string>& lines);
uint8_t DefaultTopicWidth(const std::vector<std::string>& lines);

}  // namespace quill::authoring
