// A test file (".TST").
#include "typed_file.h"

// Plays the input as FUZZ.TST, opened midway by a chapter's "#QT,T" line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::FuzzTypedFile(data, size, "FUZZ.TST", "Before the test\n#QT,T,FUZZ\nAfter it\n#W\n#X\n");
  return 0;
}
