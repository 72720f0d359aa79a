// A help file (".hlp"), opened from the HELP button of a pause bar.
#include "typed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::FuzzTypedFile(data, size, "$yk.hlp", "A page with help\n#WH\n#WPH\n#X\n");
  return 0;
}
