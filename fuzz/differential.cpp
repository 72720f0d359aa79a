// A text chapter and its compiled form play alike: the same snapshots,
// sounds and commands, the same end. PAGEBACK is taken out of the pause bars
// first, since the two forms go back a page by different rules. A compiled
// chapter that ran an embedded block as script (a menu whose bytes read as
// a host command) shows here as a run event the text form does not have.
#include <cstdio>
#include <string>

#include "authoring/chapter.h"
#include "authoring/errors.h"
#include "files/menu_file.h"
#include "fuzz_support.h"

namespace {

// Drops the P letters of every line that starts with "#W", so that no pause
// bar offers PAGEBACK.
std::string WithoutPageBack(const uint8_t* data, size_t size) {
  std::string out(reinterpret_cast<const char*>(data), size);
  bool lineStart = true;
  bool inPause = false;
  std::string result;
  result.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (lineStart) inPause = out.compare(i, 2, "#W") == 0;
    lineStart = c == '\n' || c == '\r';
    if (lineStart) inPause = false;
    if (inPause && c == 'P') continue;
    result += c;
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill::fuzz;
  namespace qa = quill::authoring;
  const std::string text = WithoutPageBack(data, size);

  ClearLesson();
  quill::MenuData menu;
  menu.title = "Fuzz";
  menu.items = {{"First", "A"}, {"Second", "B"}};
  const quill::Bytes menuBytes = quill::MenuFileBytes(menu);
  PutFile("FUZZ.MNU", menuBytes.data(), menuBytes.size());
  PutFile("A.chp", "Chapter A\n#W\n#X\n");
  PutFile("B.chp", "Chapter B\n#X\n");

  qa::CompileResult compiled;
  try {
    compiled = qa::CompileChapter(quill::Bytes(text.begin(), text.end()), "$yk.chp", LessonDir());
  } catch (const qa::AuthoringError&) {
    return 0;
  }
  PutFile("$yk.chp", text);
  const std::string asText = Play();
  std::filesystem::remove(LessonDir() / "$yk.chp");
  PutFile("$yk.bin", compiled.bytes.data(), compiled.bytes.size());
  const std::string asCompiled = Play();
  if (asText != asCompiled) {
    std::fprintf(stderr, "text form:\n%s\ncompiled form:\n%s\n", asText.c_str(), asCompiled.c_str());
    __builtin_trap();
  }
  return 0;
}
