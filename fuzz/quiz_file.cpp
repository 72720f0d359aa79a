// A quiz file (".QIZ").
#include "typed_file.h"

// Plays the input as FUZZ.QIZ, opened midway by a chapter's "#QT,Q" line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::FuzzTypedFile(data, size, "FUZZ.QIZ", "Before the quiz\n#QT,Q,FUZZ\nAfter it\n#W\n#X\n");
  return 0;
}
