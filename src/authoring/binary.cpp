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

void BlockReader::Seek(size_t pos) {
  if (pos > data_.size())
    Fail(pos, "position past the end of the file (" + std::to_string(data_.size()) + " bytes)");
  pos_ = pos;
}

void BlockReader::Fail(size_t offset, const std::string& message) const {
  FailAtOffset(file_, offset, message);
}

void BlockReader::Need(size_t n, std::string_view what) const {
  if (Left() < n)
    Fail(pos_, "the file ends inside " + std::string(what) + " (needs " + std::to_string(n) +
                   " bytes, " + std::to_string(Left()) + " left)");
}

uint8_t BlockReader::Byte(std::string_view what) {
  Need(1, what);
  return data_[pos_++];
}

int16_t BlockReader::Int16(std::string_view what) {
  Need(2, what);
  uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return static_cast<int16_t>(v);
}

int32_t BlockReader::Int32(std::string_view what) {
  Need(4, what);
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
  pos_ += 4;
  return static_cast<int32_t>(v);
}

Bytes BlockReader::Raw(size_t n, std::string_view what) {
  Need(n, what);
  Bytes out(data_.begin() + static_cast<long>(pos_), data_.begin() + static_cast<long>(pos_ + n));
  pos_ += n;
  return out;
}

std::string BlockReader::Counted(size_t n, std::string_view what) {
  Need(n + 1, what);
  size_t len = data_[pos_];
  if (len > n)
    Fail(pos_, std::string(what) + ": length byte " + std::to_string(len) +
                   " is more than the field holds (" + std::to_string(n) + ")");
  std::string s(data_.begin() + static_cast<long>(pos_ + 1),
                data_.begin() + static_cast<long>(pos_ + 1 + len));
  pos_ += n + 1;
  return s;
}

void BlockWriter::Int16(int16_t v) {
  auto u = static_cast<uint16_t>(v);
  out_.push_back(static_cast<uint8_t>(u & 0xFF));
  out_.push_back(static_cast<uint8_t>(u >> 8));
}

void BlockWriter::Int32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
}

void BlockWriter::PutInt32At(size_t pos, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out_[pos + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

void BlockWriter::Counted(std::string_view s, size_t n) {
  if (s.size() > n)
    throw AuthoringError("internal error: text of " + std::to_string(s.size()) +
                         " characters for a field of " + std::to_string(n));
  out_.push_back(static_cast<uint8_t>(s.size()));
  out_.insert(out_.end(), s.begin(), s.end());
  out_.insert(out_.end(), n - s.size(), 0);
}

void BlockWriter::Signature(std::string_view kind) {
  out_.push_back(3);
  Raw(kind.substr(0, 3));
}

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

std::string SignatureOf(const Bytes& data) {
  if (data.size() < 4 || data[0] != 3) return "";
  return std::string(data.begin() + 1, data.begin() + 4);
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
