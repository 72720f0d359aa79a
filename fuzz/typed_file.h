// The targets of the typed lesson files: the file as the toolchain reads it,
// then played by a chapter that opens it.
#pragma once

#include <string>

#include "fuzz_support.h"

namespace quill::fuzz {

inline void FuzzTypedFile(const uint8_t* data, size_t size, const std::string& fileName,
                          const std::string& chapter) {
  CheckToolchain(data, size, fileName);
  ClearLesson();
  PutFile(fileName, data, size);
  PutFile("$yk.chp", chapter);
  // Chapters a menu may name.
  PutFile("A.chp", "Chapter A\n#W\n#X\n");
  PutFile("B.chp", "Chapter B\n#X\n");
  Play();
}

}  // namespace quill::fuzz
