/*
 * Gives the fuzz targets one temporary directory per process, plays the lesson in it and checks
 * its files against the authoring tools. A target empties the directory, writes its files and then
 * calls Play, which runs the lesson on a headless console and returns the output as text, so that
 * two plays can be compared. CheckToolchain writes its own file and takes it through unpack, build
 * and unpack again. The directory is the state they all share, so files left from an earlier input
 * would change a later result.
 */
#include "fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "authoring/errors.h"
#include "authoring/info.h"
#include "authoring/yaml_source.h"
#include "files/lesson_file.h"
#include "hosts/headless/headless_host.h"
#include "lesson/lesson.h"
#include "state/state.h"
#include "toolkit/toolkit.h"

namespace quill::fuzz {
namespace fs = std::filesystem;

namespace {

// Owns the directory on disk: made by the constructor, removed with its contents by the
// destructor.
struct Dir {
  fs::path path;
  Dir() {
    std::error_code ec;
    // On Linux /dev/shm is held in memory, which spares the disk when files are rewritten for
    // every input. The error_code form makes an absent directory a plain false instead of an
    // exception.
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "quill-fuzz-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real path only
    // after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make the fuzz lesson directory");
    path = pattern;
  }
  ~Dir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

const fs::path& LessonDir() {
  static Dir dir;
  return dir.path;
}

void ClearLesson() {
  std::error_code ec;
  // Removes the entries and keeps the directory itself, so the path from LessonDir() stays valid.
  for (const auto& e : fs::directory_iterator(LessonDir(), ec)) fs::remove_all(e.path(), ec);
}

void PutFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream f(LessonDir() / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!f) throw std::runtime_error("cannot write the fuzz lesson file " + name);
}

void PutFile(const std::string& name, std::string_view data) {
  PutFile(name, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

const char* const kWalkKeys =
    "Enter\nRight\nEnter\nSpace\nDown\nEnter\nF1\nDown\nEnter\nEsc\nLeft\nEnter\n"
    "type a1\nEnter\nclick left\nmouse down\nclick left\nclick right\nEsc\nEnd\nEnter\n"
    "Home\nUp\nEnter\nTab\nBackspace\nEnter\nEsc\nEsc\nEnter\n";

std::string Play(const std::string& keys, int64_t maxTimeMs) {
  std::ostringstream out;
  HeadlessOptions options;
  options.keysText = keys;
  options.out = &out;
  options.maxTimeMs = maxTimeMs;
  // A lesson that loops without waiting is stopped (as the player stops it)
  // after fewer lines than a real run allows, so such inputs stay fast; a
  // loop the player cannot stop is a hang, which libFuzzer's -timeout
  // reports as a failure.
  options.stillLines = 20000;
  HeadlessConsole console(options);
  int code = 0;
  {
    Toolkit toolkit(console);
    LessonState state(toolkit, LessonDir());
    // Must be set before PlayLesson, since the lesson is arbitrary input and may ask for host
    // commands.
    state.commands = CommandConsent::None;
    try {
      code = PlayLesson(state);
    } catch (const HeadlessStop& stop) {
      code = stop.code;
    } catch (const RuntimeError& e) {
      code = e.code();
    }
  }
  console.Finish(code);
  return out.str();
}

void CheckToolchain(const uint8_t* data, size_t size, const std::string& fileName) {
  const Bytes bytes(data, data + size);
  PutFile(fileName, data, size);
  try {
    (void)authoring::DescribeLessonFile(LessonDir() / fileName, fileName);
  } catch (const authoring::AuthoringError&) {
  }
  authoring::UnpackResult unpacked;
  try {
    unpacked = authoring::UnpackToYaml(bytes, fileName, "fuzz");
  } catch (const authoring::AuthoringError&) {
    // A file the unpacker refuses has no source to compare, so the check ends here; a refusal by
    // the description above does not end it.
    return;
  }
  std::map<std::string, Bytes> sides;
  for (const auto& f : unpacked.sideFiles) sides[f.name] = f.data;
  auto load = [&](const std::string& name, size_t) {
    auto it = sides.find(name);
    // A logic_error is not caught here, so it reaches the fuzzer as a failure, unlike a refusal.
    if (it == sides.end()) throw std::logic_error("the unpacked source names a file it did not write: " + name);
    return it->second;
  };
  // The source an unpack writes is one the build accepts (an AuthoringError
  // here escapes: a fault), and it holds everything the file says.
  const authoring::BuildResult rebuilt = authoring::BuildFromYaml(unpacked.yaml, "fuzz.yaml", load);
  const authoring::UnpackResult again = authoring::UnpackToYaml(rebuilt.bytes, fileName, "fuzz");
  // Compares the two sources and not the bytes, so a rebuilt file may be laid out differently from
  // the input as long as it unpacks to the same text.
  if (again.yaml != unpacked.yaml) {
    std::fprintf(stderr, "first unpack:\n%s\nafter a rebuild:\n%s\n", unpacked.yaml.c_str(), again.yaml.c_str());
    throw std::logic_error("unpack, build, unpack does not give the same source");
  }
}

}  // namespace quill::fuzz
