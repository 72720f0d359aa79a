/*
 * Reads topic files straight from disk, first the index and later single topics by the positions
 * it gave. Each call opens the file anew, so nothing is kept between calls but the caller's
 * TopicIndexData. Wrong kinds and oversized indexes come back as results, not as errors.
 */
#include "files/topic_reader.h"

#include <algorithm>

#include "files/lesson_file.h"
#include "files/line_codec.h"

namespace quill {

TopicIndexResult ReadTopicFileIndex(const std::filesystem::path& path, std::string_view kind,
                                    TopicIndexData& index) {
  ByteFile f;
  f.Open(path);
  // A file shorter than its signature fails here, as a read past its end.
  const std::vector<uint8_t> sig = f.Read(4);
  if (sig[0] != 3 || std::string_view(reinterpret_cast<const char*>(sig.data()) + 1, 3) != kind)
    return TopicIndexResult::WrongKind;
  const int count = f.ReadByte();
  if (count > kTopicMaxEntries) return TopicIndexResult::TooManyEntries;
  // Cleared only after both checks, so a refused file leaves the caller's index as it was.
  index.words.clear();
  index.positions.clear();
  index.words.reserve(static_cast<size_t>(count));
  index.positions.reserve(static_cast<size_t>(count));
  uint8_t word[1 + kTopicMaxWordLength];
  for (int i = 0; i < count; ++i) {
    // A word takes its full 31 bytes however short it is, and the position follows directly
    // behind.
    f.Read(word, sizeof word);
    // A length byte above 30 is cut to 30, which keeps the copy inside the buffer.
    const size_t length = std::min<size_t>(word[0], kTopicMaxWordLength);
    index.words.emplace_back(reinterpret_cast<const char*>(word) + 1, length);
    index.positions.push_back(f.ReadInt32());
  }
  return TopicIndexResult::Read;
}

TopicText ReadTopicAt(const std::filesystem::path& path, int32_t position) {
  ByteFile f;
  f.Open(path);
  f.Seek(position);
  TopicText t;
  t.height = f.ReadByte();
  t.width = f.ReadByte();
  for (;;) {
    // Searches for the line end in its shifted form, since the stored bytes are not yet unshifted.
    const std::span<const uint8_t> stored = f.ReadUntil(ShiftByte(LineEndByte));
    f.ReadByte();  // the line end; a topic cut short fails here
    if (!stored.empty() && UnshiftByte(stored[0]) == ']') break;
    const size_t kept = std::min(stored.size(), static_cast<size_t>(kTopicMaxLineLength));
    std::string line(kept, '\0');
    for (size_t i = 0; i < kept; ++i) line[i] = static_cast<char>(UnshiftByte(stored[i]));
    t.lines.push_back(std::move(line));
  }
  return t;
}

}  // namespace quill
