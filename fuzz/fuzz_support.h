// What the fuzz targets share: a lesson directory of the process's own that
// each run rewrites, a headless play of it that never runs a host command,
// and the toolchain's readers of one file, whose refusals are expected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quill::fuzz {

// The process's lesson directory (made on first use, removed at exit). Each
// run starts with it empty.
const std::filesystem::path& LessonDir();
void ClearLesson();
void PutFile(const std::string& name, std::string_view data);
void PutFile(const std::string& name, const uint8_t* data, size_t size);

// Keys that walk through pause bars, menus, quizzes and help windows:
// choosing, moving, escaping, typing, clicking.
extern const char* const kWalkKeys;

// Plays the lesson in LessonDir() headless with `keys`; host commands are
// reported, never run. The JSON lines it wrote, the exit code last. A
// run-time error ends it with its code; any other exception escapes (a fault).
std::string Play(const std::string& keys = kWalkKeys, int64_t maxTimeMs = 600000);

// The toolchain on one typed file (written into LessonDir() as `fileName`),
// as `quillmark info` and `unpack` see it:
// its refusals are fine; an unpacked source must build again, and the rebuilt
// file must unpack to the same source.
void CheckToolchain(const uint8_t* data, size_t size, const std::string& fileName);

}  // namespace quill::fuzz
