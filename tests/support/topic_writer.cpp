/*
 * Builds the whole topic file in one string: a 3 byte, the kind, a count byte, then one 35-byte
 * index slot per topic (31 for the word, 4 for its position). The positions start as zeros,
 * because a topic's place is known only when its body is appended, and are patched then.
 */
#include "support/topic_writer.h"

#include "support/chapter_writer.h"

namespace quill::test {

namespace {

void PutInt32(std::string& out, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

}  // namespace

std::string TopicFileForTest(const std::string& kind, const std::vector<TestTopic>& topics,
                             std::optional<int> count) {
  std::string out = "\x03" + kind;
  out += static_cast<char>(count.value_or(static_cast<int>(topics.size())));
  std::vector<size_t> slots;
  for (const TestTopic& t : topics) {
    std::string word(31, '\0');
    word[0] = static_cast<char>(t.word.size());
    word.replace(1, t.word.size(), t.word);
    out += word.substr(0, 31);
    slots.push_back(out.size());
    out += std::string(4, '\0');
  }
  for (size_t i = 0; i < topics.size(); ++i) {
    const TestTopic& t = topics[i];
    // Runs before the body is appended, so out.size() is the topic's start: 1 + 3 + 1 + 35 = 40
    // for a lone "HLP" topic.
    PutInt32(out, slots[i], t.position.value_or(static_cast<int32_t>(out.size())));
    out += static_cast<char>(t.height);
    out += static_cast<char>(t.width);
    for (const std::string& line : t.lines) out += EncodeLine(line);
    out += EncodeLine("]");
  }
  return out;
}

}  // namespace quill::test
