#include "hosts/common/process.h"

namespace quill {

int RunHostCommand(const std::string& commandLine, const std::string& workDir,
                   const CommandOutput& output) {
  (void)commandLine;
  (void)workDir;
  (void)output;
  return -1;
}

}  // namespace quill
