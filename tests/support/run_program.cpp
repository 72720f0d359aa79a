#include "support/run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quill::test {

ProgramResult RunShellCommand(const std::string& command) {
  static std::atomic<int> serial{0};
  const auto errPath = std::filesystem::temp_directory_path() /
                       ("quill-run-err-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  const std::string cmd = "{ " + command + "; } 2>'" + errPath.string() + "'";
  ProgramResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream e(errPath);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  std::error_code ec;
  std::filesystem::remove(errPath, ec);
  return r;
}

}  // namespace quill::test
