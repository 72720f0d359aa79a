// Runs a host command line for the lesson's "#U" command, for every host.
#pragma once

#include <cstdint>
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

// Ways for the caller to end a running command early: whenever one of
// `wakeFds` becomes readable, `shouldStop` is asked, and when it answers true
// the command is ended; a command still running after `timeoutMs` of wall
// clock time (-1: no limit) is ended too. The caller drains its descriptors.
struct CommandStop {
  std::vector<int> wakeFds;
  std::function<bool()> shouldStop;
  int64_t timeoutMs = -1;
  // For a caller without signal handlers of its own: SIGINT, SIGTERM, SIGHUP
  // or SIGQUIT arriving while the command runs first ends the command, then
  // takes its ordinary course (which, by default, ends the program).
  bool endOnSignals = false;
  // Suspending with the command: asked after shouldStop when a wake
  // descriptor woke. When it answers true the command's processes are
  // stopped, `suspend` is called (the caller stops itself, and returns once
  // it is continued), and then the command goes on.
  std::function<bool()> shouldSuspend;
  std::function<void()> suspend;
};

struct CommandResult {
  int status = -1;        // as RunHostCommand returns it
  bool stopped = false;   // ended because shouldStop answered true
  bool timedOut = false;  // ended because the time limit passed
};

// Ending a command: SIGTERM to its whole process group, then, if anything
// of it is still running after kCommandGraceMs, SIGKILL to the group.
inline constexpr int kCommandGraceMs = 1000;

CommandResult RunHostCommand(const std::string& commandLine, const std::string& workDir,
                             const CommandOutput& output, const CommandStop& stop);

// The program and arguments RunHostCommand would run for `commandLine` with
// the environment as it is now.
std::vector<std::string> HostCommandArgv(const std::string& commandLine);

}  // namespace quill
