#include "authoring/binary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "authoring/errors.h"

namespace quill::authoring {

namespace fs = std::filesystem;

std::string DisplayName(const fs::path& path) { return path.string(); }

Bytes ReadFileBytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) FailInFile(DisplayName(path), "no such file");
  if (fs::is_directory(path, ec)) FailInFile(DisplayName(path), "is a directory, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) FailInFile(DisplayName(path), std::string("cannot be read: ") + std::strerror(errno));
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) FailInFile(DisplayName(path), "read error");
  return data;
}

void RefuseInputAsOutput(const fs::path& output, const std::vector<fs::path>& inputs) {
  std::error_code ec;
  for (const auto& in : inputs) {
    bool same = fs::exists(output, ec) && fs::exists(in, ec) && fs::equivalent(output, in, ec);
    if (same || fs::weakly_canonical(output, ec) == fs::weakly_canonical(in, ec))
      FailInFile(DisplayName(output), "refusing to write over an input file");
  }
}

void WriteOutputFile(const fs::path& path, std::string_view text, const std::vector<fs::path>& inputs) {
  WriteOutputFile(path, Bytes(text.begin(), text.end()), inputs);
}

void WriteOutputFile(const fs::path& path, const Bytes& data, const std::vector<fs::path>& inputs) {
  RefuseInputAsOutput(path, inputs);
  std::error_code ec;
  if (fs::is_directory(path, ec)) FailInFile(DisplayName(path), "is a directory");
  fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::random_device rd;
  std::string tmpl = (dir / ("." + path.filename().string() + ".tmp" + std::to_string(rd() % 1000000) +
                             "XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0)
    FailInFile(DisplayName(path), std::string("cannot create a file in its directory: ") +
                                      std::strerror(errno));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      unlink(name.data());
      FailInFile(DisplayName(path), std::string("write failed: ") + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (fsync(fd) != 0 || close(fd) != 0) {
    int err = errno;
    unlink(name.data());
    FailInFile(DisplayName(path), std::string("write failed: ") + std::strerror(err));
  }
  if (rename(name.data(), path.c_str()) != 0) {
    int err = errno;
    unlink(name.data());
    FailInFile(DisplayName(path), std::string("cannot be replaced: ") + std::strerror(err));
  }
}

}  // namespace quill::authoring
