// The toolchain's own file handling: whole input files in memory, and the
// safe writing of output files. The formats themselves are read and written
// by the files layer (files/block.h and the readers beside it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/errors.h"
#include "files/block.h"

namespace quill::authoring {

using quill::Bytes;

// The whole file; an AuthoringError when it cannot be read.
Bytes ReadFileBytes(const std::filesystem::path& path);
// Opens an input file on `file`, to be read through its buffer; an
// AuthoringError when it cannot be (missing, a directory, a device or a
// pipe, unreadable).
void OpenInputFile(const std::filesystem::path& path, ByteFile& file);

// The kind signature of an open file ("" without one), read from its start;
// the file stands behind what was read.
std::string KindOf(ByteFile& file);

// Reads a whole typed file held in memory with one of the files layer's
// readers; its refusals become AuthoringErrors naming `fileName`.
template <typename T>
T ReadWhole(T (*read)(BlockReader&), const Bytes& data, const std::string& fileName) {
  return Friendly([&] {
    BlockReader r(data, fileName);
    return read(r);
  });
}
// The same for a typed file open on `file`, read from its start through its
// buffer.
template <typename T>
T ReadWhole(T (*read)(BlockReader&), ByteFile& file, const std::string& fileName) {
  return Friendly([&] {
    BlockReader r(file, fileName);
    r.Seek(0);
    return read(r);
  });
}

// Writing an output. A regular file (or a new name) is written to a
// temporary file beside its name that is renamed over it, so an output is
// either whole or not there; a terminal, a pipe or a character device (or a
// link to one) is written into in place. Any other symbolic link is refused,
// or with `force` replaced itself: nothing is ever written through a link.
// Writing over any of `inputs` is refused.
void WriteOutputFile(const std::filesystem::path& path, const Bytes& data,
                     const std::vector<std::filesystem::path>& inputs, bool force = false);
void WriteOutputFile(const std::filesystem::path& path, std::string_view text,
                     const std::vector<std::filesystem::path>& inputs, bool force = false);

// The same for an output made piece by piece: `produce` hands its bytes to
// the consumer it is given, in order, and the output never stands whole in
// memory. When `produce` throws, nothing replaces the old output.
using ByteConsumer = std::function<void(const uint8_t* data, size_t size)>;
using OutputProducer = std::function<void(const ByteConsumer& put)>;
void WriteOutputStream(const std::filesystem::path& path, const OutputProducer& produce,
                       const std::vector<std::filesystem::path>& inputs, bool force = false);

// What an output path is, checked before anything is written: a new name,
// a regular file to replace, a symbolic link to replace (only with `force`;
// refused otherwise), or a terminal, pipe or device to write into. A
// directory, a socket or a block device is refused.
enum class OutputKind { New, Regular, Link, InPlace };
OutputKind CheckOutputPath(const std::filesystem::path& path, bool force);

// Throws when `output` is one of `inputs` (the same file, by any name).
void RefuseInputAsOutput(const std::filesystem::path& output,
                         const std::vector<std::filesystem::path>& inputs);
// A name for messages: the path as given.
std::string DisplayName(const std::filesystem::path& path);

}  // namespace quill::authoring
