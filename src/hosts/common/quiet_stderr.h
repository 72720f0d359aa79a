// Silences standard error for a while.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace quill {

// Standard error goes to /dev/null while it lives: the libraries SDL tries
// on the way to a sound device or a display (ALSA, the sound servers,
// Wayland) write their complaints there, and in the terminal host that is
// the reader's screen.
class QuietStderr {
 public:
  QuietStderr() {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0) dup2(null, 2);
    close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace quill
