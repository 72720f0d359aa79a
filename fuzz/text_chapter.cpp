// A text chapter: played headless through the renderer and every command
// handler, then linted as `quillmark lint` reads it.
#include "authoring/errors.h"
#include "authoring/lint.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill::fuzz;
  ClearLesson();
  PutFile("$yk.chp", data, size);
  Play();
  try {
    (void)quill::authoring::LintLesson(LessonDir());
  } catch (const quill::authoring::AuthoringError&) {
  }
  return 0;
}
