// Runs a program of the project as a child process and measures it: its exit
// status, what it wrote, and its peak resident memory. With sparse files of
// any size, for the tests that memory does not grow with a file's size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quill::test {

struct MeasuredRun {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string out;
  std::string err;
  long peakRssKb = 0;
};

// Runs argv[0] with argv (no shell), standard input from /dev/null.
MeasuredRun RunMeasured(const std::vector<std::string>& argv);

// Writes a sparse file of `size` bytes: `head` at its start, `tail` at its
// end, a hole in between that reads as zero bytes and takes no disk space.
void WriteSparseFile(const std::filesystem::path& path, const std::string& head, uint64_t size,
                     const std::string& tail = {});

}  // namespace quill::test
