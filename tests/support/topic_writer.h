// Writes help and hypertext files for tests, independently of the authoring
// toolchain: the signature, the index of words and their positions, and the
// topics in the compiled line encoding, exactly as the player reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill::test {

struct TestTopic {
  std::string word;
  uint8_t height = 0;
  uint8_t width = 0;
  std::vector<std::string> lines;  // the closing "]" line is added
  // Where the index says the topic is; by default where it is written.
  std::optional<int32_t> position;
};

// A topic file of kind "HLP" or "HYP" whose count byte says `count`
// (default: the number of topics). The topics follow the index in order.
std::string TopicFileForTest(const std::string& kind, const std::vector<TestTopic>& topics,
                             std::optional<int> count = std::nullopt);

}  // namespace quill::test
