// A hypertext file (".hyp"), opened from the hyperwords of a page: the page
// names the first words of the file's own index.
#include <string>

#include "files/block.h"
#include "files/topic_file.h"
#include "typed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string chapter = "Words: |missing|";
  try {
    quill::BlockReader r(std::span<const uint8_t>(data, size), "$yk.hyp", 4);
    const auto entries = quill::ReadTopicIndex(r);
    for (size_t i = 0; i < entries.size() && i < 3; ++i) chapter += " |" + entries[i].word + "|";
  } catch (const std::exception&) {
  }
  chapter += "\n#WH\n#X\n";
  quill::fuzz::FuzzTypedFile(data, size, "$yk.hyp", chapter);
  return 0;
}
