// A screen library ("SCREENS.SCR"): a chapter shows the first screens its
// own name list holds, and one it does not.
#include <string>

#include "files/block.h"
#include "files/screen_library.h"
#include "typed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string chapter;
  try {
    quill::BlockReader r(std::span<const uint8_t>(data, size), "SCREENS.SCR", 4);
    const auto names = quill::ReadScreenNames(r);
    for (size_t i = 0; i < names.size() && i < 3; ++i) chapter += "#GT," + names[i] + "\n#W\n";
  } catch (const std::exception&) {
  }
  chapter += "#GT,NO SUCH SCREEN\n#W\n#X\n";
  quill::fuzz::FuzzTypedFile(data, size, "SCREENS.SCR", chapter);
  return 0;
}
