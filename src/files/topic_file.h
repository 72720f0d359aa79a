// Help and hypertext files (kinds "HLP" and "HYP"): an index of words, each
// naming a topic stored further on in the line encoding of compiled chapters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/block.h"

namespace quill {

constexpr int kTopicMaxEntries = 200;  // what the player's index holds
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

// The index from the reader's position (behind the signature): the entry
// count, then each word and topic position; the topics are not read. More
// than kTopicMaxEntries entries is BadBlock.
std::vector<TopicEntry> ReadTopicIndex(BlockReader& r);
// The topic at `position` (of the entry for `word`, named in messages): its
// height, width and lines up to the closing "]" line. A position outside the
// file and a topic that the file ends inside raise ReadPastEnd; a line longer
// than kTopicMaxLineLength is BadBlock.
Topic ReadTopic(BlockReader& r, int32_t position, const std::string& word);
// A whole file: the signature ("HLP" or "HYP"), the index, every topic.
TopicFileData ReadTopicFile(BlockReader& r);
// Writes the index, then each distinct topic once, in the order of the
// entries; entries with equal topics share one.
Bytes TopicFileBytes(const TopicFileData& t);

// The window size the player would lay a topic out for: its line count and
// its longest line.
uint8_t DefaultTopicHeight(const std::vector<std::string>& lines);
uint8_t DefaultTopicWidth(const std::vector<std::string>& lines);

}  // namespace quill
