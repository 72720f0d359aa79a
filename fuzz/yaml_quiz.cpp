// The YAML source of kind "quiz".
#include "yaml_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::FuzzYamlSource(data, size, "quiz");
  return 0;
}
