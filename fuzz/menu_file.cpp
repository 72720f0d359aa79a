// A chapter menu file (".MNU").
#include "typed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::FuzzTypedFile(data, size, "FUZZ.MNU", "#MFUZZ\n#X\n");
  return 0;
}
