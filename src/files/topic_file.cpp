/*
 * Reads and writes topic files, whose index points to topics by absolute position. Reading takes
 * the whole index first and then seeks to each entry's topic. Writing has to leave room for the
 * positions, because they are known only once the topics are placed, and fills them in afterwards.
 */
#include "files/topic_file.h"

#include <algorithm>

#include "files/line_codec.h"
#include "toolkit/cp437.h"

namespace quill {

Topic ReadTopic(BlockReader& r, int32_t position, const std::string& word) {
  std::string what = "the topic of \"" + Cp437ToUtf8(word) + "\"";
  if (position < 0 || position >= r.Size())
    r.FailShort(r.Pos(), what + " lies at " + std::to_string(position) + ", outside the file");
  r.Seek(position);
  Topic t;
  t.height = r.Byte("the height of " + what);
  t.width = r.Byte("the width of " + what);
  for (;;) {
    // Kept so that an overlong or unfinished line is reported where it begins.
    int64_t start = r.Pos();
    std::string line;
    for (;;) {
      if (r.AtEnd()) r.FailShort(start, what + " has no closing \"]\" line before the end of the file");
      uint8_t b = UnshiftByte(r.Byte("a topic line"));
      if (b == LineEndByte) break;
      line.push_back(static_cast<char>(b));
    }
    // Any line that begins with "]" closes the topic, and the rest of that line is dropped. As
    // this comes before the length check, the closing line itself has no limit.
    if (!line.empty() && line[0] == ']') break;
    if (line.size() > static_cast<size_t>(kTopicMaxLineLength))
      r.Fail(start, "a line of " + what + " has " + std::to_string(line.size()) + " characters; at most " +
                        std::to_string(kTopicMaxLineLength) + " fit");
    t.lines.push_back(line);
  }
  return t;
}

std::vector<TopicEntry> ReadTopicIndex(BlockReader& r) {
  int64_t at = r.Pos();
  int n = r.Byte("the entry count");
  if (n > kTopicMaxEntries)
    r.Fail(at, "the index has " + std::to_string(n) + " entries; at most " + std::to_string(kTopicMaxEntries) +
                   " fit");
  std::vector<TopicEntry> entries;
  for (int i = 1; i <= n; ++i) {
    TopicEntry e;
    e.word = r.Counted(30, "the word of entry " + std::to_string(i));
    // Stored as found; ReadTopic checks it against the file size when the topic is fetched.
    e.position = r.Int32("the topic position of entry " + std::to_string(i));
    entries.push_back(e);
  }
  return entries;
}

TopicFileData ReadTopicFile(BlockReader& r) {
  TopicFileData t;
  Bytes sig = r.Raw(4, "the kind signature");
  t.kind = SignatureOf(sig);
  if (t.kind != kind::Help && t.kind != kind::Hyper)
    r.Fail(0, "not a help or hypertext file (no \"HLP\" or \"HYP\" signature)");
  t.entries = ReadTopicIndex(r);
  // Each read seeks by itself, so topics may lie in any order, and entries with the same position
  // each get their own copy.
  for (auto& e : t.entries) e.topic = ReadTopic(r, e.position, e.word);
  return t;
}

Bytes TopicFileBytes(const TopicFileData& t) {
  BlockWriter w;
  w.Signature(t.kind);
  w.Byte(static_cast<uint8_t>(t.entries.size()));
  std::vector<size_t> slots;
  for (const auto& e : t.entries) {
    w.Counted(e.word, 30);
    // Remembers where this entry's position belongs; the 0 written next only holds the place.
    slots.push_back(w.Size());
    w.Int32(0);
  }
  // The pointers refer to topics inside t, which does not change during the call.
  std::vector<std::pair<const Topic*, int32_t>> written;
  for (size_t i = 0; i < t.entries.size(); ++i) {
    const Topic& topic = t.entries[i].topic;
    // Compares height, width and lines, not words. If entries 1 and 3 hold equal topics, the topic
    // is written for entry 1 and both slots get that position.
    auto same = std::find_if(written.begin(), written.end(), [&](auto& p) { return *p.first == topic; });
    int32_t pos;
    if (same != written.end()) {
      pos = same->second;
    } else {
      pos = static_cast<int32_t>(w.Size());
      written.emplace_back(&topic, pos);
      w.Byte(topic.height);
      w.Byte(topic.width);
      auto put = [&](const std::string& line) {
        for (char c : line) w.Byte(ShiftByte(static_cast<uint8_t>(c)));
        w.Byte(ShiftByte(LineEndByte));
      };
      for (const auto& l : topic.lines) put(l);
      // The readers stop only at this line, so a topic without lines needs it too.
      put("]");
    }
    w.PutInt32At(slots[i], pos);
  }
  return std::move(w.Out());
}

uint8_t DefaultTopicHeight(const std::vector<std::string>& lines) {
  return static_cast<uint8_t>(std::min<size_t>(lines.size(), 255));
}

uint8_t DefaultTopicWidth(const std::vector<std::string>& lines) {
  size_t w = 0;
  for (const auto& l : lines) w = std::max(w, l.size());
  // Capped before narrowing, so a line of 300 characters gives 255 and not 44.
  return static_cast<uint8_t>(std::min<size_t>(w, 255));
}

}  // namespace quill
