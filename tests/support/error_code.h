// The run-time error code a piece of code ends with: 0 when it returns,
// the RuntimeError's code when one escapes.
#pragma once

#include <functional>

#include "files/lesson_file.h"

namespace quill::test {

inline int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.code();
  }
  return 0;
}

}  // namespace quill::test
