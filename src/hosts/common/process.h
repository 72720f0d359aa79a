// Runs a host command line for the lesson's "#U" command, for every host.
#pragma once

#include <string>

#include "toolkit/console.h"

namespace quill {

// Runs a host command line: with COMSPEC set, COMSPEC with the arguments "/c"
// and the command line; otherwise /bin/sh -c with the command line. In
// workDir, standard input from /dev/null, standard output and standard error
// merged into `output` as they arrive. Returns the exit status (or -1 when it
// could not be started). Never throws.
int RunHostCommand(const std::string& commandLine, const std::string& workDir,
                   const CommandOutput& output);

}  // namespace quill
