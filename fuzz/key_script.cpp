// A key script: parsed, and when it parses, played against a short lesson
// with a pause bar, a help window and a menu.
#include <string>

#include "fuzz_support.h"
#include "hosts/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill::fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)quill::ParseKeyScript(text);
  } catch (const quill::KeyScriptError&) {
    return 0;
  }
  ClearLesson();
  PutFile("$yk.chp", "#TA page\nSome text\n#WPH\n#D5\nMore |text|\n#WNH\n#X\n");
  Play(text, 120000);
  return 0;
}
