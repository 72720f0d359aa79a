// A compiled chapter: played headless, then read by the toolchain as `info`
// and `decompile` read it.
#include "authoring/chapter.h"
#include "authoring/decompile.h"
#include "authoring/errors.h"
#include "authoring/info.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill::fuzz;
  namespace qa = quill::authoring;
  ClearLesson();
  PutFile("$yk.bin", data, size);
  Play();
  const quill::Bytes bytes(data, data + size);
  try {
    (void)qa::DescribeLessonFile(LessonDir() / "$yk.bin", "$yk.bin");
  } catch (const qa::AuthoringError&) {
  }
  try {
    (void)qa::DecompileChapter(bytes, "$yk.bin", LessonDir() / "out.chp");
  } catch (const qa::AuthoringError&) {
  }
  return 0;
}
