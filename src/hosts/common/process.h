// Runs a host command line for the lesson's "#U" command, for every host.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/console.h"

namespace quill {

// Runs a host command line: with COMSPEC set, COMSPEC with the arguments "/c"
// and the command line; otherwise /bin/sh -c with the command line. In
// workDir, standard input from /dev/null, standard output and standard error
// merged into `output` as they arrive. Returns the exit status (or -1 when it
// could not be started). Never throws.
int RunHostCommand(const std::string& commandLine, const std::string& workDir,
                   const CommandOutput& output);

// A way for the caller to end a running command early: whenever `wakeFd`
// becomes readable, `shouldStop` is asked; when it answers true the command
// is terminated and RunHostCommand returns. The caller drains `wakeFd`.
struct CommandStop {
  int wakeFd = -1;
  std::function<bool()> shouldStop;
};

int RunHostCommand(const std::string& commandLine, const std::string& workDir,
                   const CommandOutput& output, const CommandStop& stop);

// The program and arguments RunHostCommand would run for `commandLine` with
// the environment as it is now.
std::vector<std::string> HostCommandArgv(const std::string& commandLine);

}  // namespace quill
