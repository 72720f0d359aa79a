// Reading help and hypertext files as the player does: the kind signature
// and the index of words, then one topic at its stored position. Every read
// is checked: a file that ends early, or a position outside it, is the
// run-time error ReadPastEnd.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

constexpr int kTopicMaxEntries = 200;
constexpr int kTopicMaxWordLength = 30;
constexpr int kTopicMaxLineLength = 254;

struct TopicIndexData {
  std::vector<std::string> words;  // in file order, each up to 30 characters
  std::vector<int32_t> positions;  // absolute offsets of the topics
};

enum class TopicIndexResult { Read, WrongKind, TooManyEntries };

// Reads the signature (which must be `kind`, "HLP" or "HYP") and the index.
TopicIndexResult ReadTopicFileIndex(const std::filesystem::path& path, std::string_view kind,
                                    TopicIndexData& index);

struct TopicText {
  uint8_t height = 0;  // lines the window is laid out for
  uint8_t width = 0;   // columns the window is laid out for
  std::vector<std::string> lines;  // without the closing "]" line
};

// The topic stored at `position`: its size, then its lines, unshifted, up to
// the first line that begins with "]". A line longer than 254 characters
// keeps its first 254.
TopicText ReadTopicAt(const std::filesystem::path& path, int32_t position);

}  // namespace quill
