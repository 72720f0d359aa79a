// Runs a shell command line for a test and keeps its output and status.
#pragma once

#include <string>

namespace quill::test {

struct ProgramResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// `command` is run by /bin/sh -c; stdout and stderr are kept apart.
ProgramResult RunShellCommand(const std::string& command);

}  // namespace quill::test
