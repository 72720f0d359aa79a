// Runs programs for tests: a shell command line with its output and status,
// or a program to its end with a wall-clock limit, for tests that must show
// a run never hangs (its exit status or the signal that ended it, and what
// it wrote on standard output and standard error).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quill::test {

struct ProgramResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// `command` is run by /bin/sh -c; stdout and stderr are kept apart.
ProgramResult RunShellCommand(const std::string& command);

struct ProgramRun {
  int status = -1;        // exit status; 128 + N when signal N ended it
  bool timedOut = false;  // killed at the limit
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up in PATH) with standard input from /dev/null.
ProgramRun RunProgram(const std::vector<std::string>& argv, int timeoutMs = 30000);

// The bytes of a file ("" when it cannot be read).
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace quill::test
