// The YAML source of kind "menu".
#include "yaml_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::FuzzYamlSource(data, size, "menu");
  return 0;
}
