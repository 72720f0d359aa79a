/*
 * RunMeasured spawns a program with both output streams sent to temporary files, waits for it, and
 * takes the peak memory from the usage record that comes with the wait; WriteSparseFile makes
 * large inputs without filling the disk.
 */
#include "support/measured_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace quill::test {

namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

MeasuredRun RunMeasured(const std::vector<std::string>& argv) {
  char outName[] = "/tmp/quill-measured-out-XXXXXX";
  char errName[] = "/tmp/quill-measured-err-XXXXXX";
  const int outFd = mkstemp(outName);
  const int errFd = mkstemp(errName);
  if (outFd < 0 || errFd < 0) throw std::runtime_error("cannot make the output files of a measured run");

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Files rather than pipes take the output, so the parent can simply wait: a child that writes a
  // lot cannot block on a full pipe.
  posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  posix_spawn_file_actions_adddup2(&fa, errFd, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  MeasuredRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) {
    int status = 0;
    struct rusage ru {};
    // wait4 reports the usage of this one child. After a signal the status stays -1 but the peak
    // is still filled in; ru_maxrss counts kilobytes on Linux.
    if (wait4(pid, &status, 0, &ru) == pid) {
      if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
      run.peakRssKb = ru.ru_maxrss;
    }
  }
  posix_spawn_file_actions_destroy(&fa);
  close(outFd);
  close(errFd);
  run.out = Slurp(outName);
  run.err = Slurp(errName);
  unlink(outName);
  unlink(errName);
  return run;
}

void WriteSparseFile(const std::filesystem::path& path, const std::string& head, uint64_t size,
                     const std::string& tail) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The size must be at least tail.size(), since the offset is an unsigned difference: with size
  // 1000 and a 4-byte tail, the tail lands at 996.
  bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
            ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
            ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
                static_cast<ssize_t>(tail.size());
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("cannot write the sparse file " + path.string());
}

}  // namespace quill::test
