// Small text helpers shared by every subsystem: case, numbers, file names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// Letters a..z and A..Z only; other bytes stay as they are.
std::string ToUpperText(std::string_view s);
std::string ToLowerText(std::string_view s);

// Decimal integers with optional leading blanks and a sign; empty or bad
// text gives 0. ParseInt is 16-bit, ParseLong 32-bit (0 when it does not fit).
int16_t ParseInt(std::string_view s);
int32_t ParseLong(std::string_view s);
// A decimal real: a leading "." gets a "0" in front, "-." gets "-0.", a
// trailing "." is dropped; text that is not a number gives 0.
double ParseReal(std::string_view s);
// The value rounded to `decimals` places, with no leading blanks.
std::string FormatReal(double value, int decimals);

// `s` on one line: each run of line ends and the blanks around it becomes
// "; ", and blanks at either end go (for messages that must be one line).
std::string OneLine(std::string_view s);

// True when a regular file exists at `path`.
bool FileExists(const std::string& path);
// The name part without drive, directory or extension, at most 8 characters.
std::string FileBaseName(std::string_view path);

}  // namespace quill
