// The targets of the YAML sources, one per kind: the input is a source whose
// `kind:` is forced to the target's kind, built as `quillmark build` builds
// it. Refusals are fine; a built file must read back.
#pragma once

#include <string>

#include <yaml-cpp/yaml.h>

#include "authoring/errors.h"
#include "authoring/yaml_source.h"
#include "fuzz_support.h"

namespace quill::fuzz {

inline void FuzzYamlSource(const uint8_t* data, size_t size, const char* kind) {
  std::string yaml(reinterpret_cast<const char*>(data), size);
  try {
    YAML::Node doc = YAML::Load(yaml);
    if (doc.IsMap()) {
      doc["kind"] = kind;
      YAML::Emitter e;
      e << doc;
      yaml = e.c_str();
    }
  } catch (const YAML::Exception&) {
  }
  // Screen images named in the source: a whole image for names ending in
  // ".img", a refusal for every other name.
  auto load = [](const std::string& name, size_t line) -> Bytes {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".img") == 0) return Bytes(4000, 0x17);
    throw authoring::AuthoringError("fuzz.yaml:" + std::to_string(line) + ": no such file " + name);
  };
  authoring::BuildResult built;
  try {
    built = authoring::BuildFromYaml(yaml, "fuzz.yaml", load);
  } catch (const authoring::AuthoringError&) {
    return;
  }
  CheckToolchain(built.bytes.data(), built.bytes.size(), "FUZZ" + built.kindExtension);
}

}  // namespace quill::fuzz
