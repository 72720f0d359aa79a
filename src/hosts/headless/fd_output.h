// An output stream over a file descriptor that remembers why a write failed
// (a full disk, a closed pipe), so that a headless run can report it instead
// of ending as if its output had been written.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace quill {

class FdOutput {
 public:
  // Writes to `fd`; closes it at the end when `owned`.
  FdOutput(int fd, bool owned);
  ~FdOutput();
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

  std::ostream& Stream();
  // Writes out what is buffered and, when owned, closes the descriptor.
  // False when any write (or the close) failed.
  bool Finish();
  // The errno of the first failure, 0 when none.
  int Error() const;

 private:
  class Buffer;
  std::unique_ptr<Buffer> buf_;
  std::unique_ptr<std::ostream> stream_;
};

// Opens the --out file for writing without following it into a
// replacement: an existing regular file is emptied in place (its
// permissions kept); a terminal, a pipe or a device is written into.
// Gives the descriptor, or -1 with errno set.
int OpenOutputFile(const std::string& path);

}  // namespace quill
