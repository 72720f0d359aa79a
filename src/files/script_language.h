// What the player and the toolchain share of the script language: the
// lesson's base name, how a chapter file is told apart by its first bytes,
// how help and hypertext files are named, how a host command line is built
// from a "#U" line and how a number argument is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quill {

// The base name of the first chapter and of the lesson's help and hypertext
// files.
inline constexpr const char* LessonBaseName = "$yk";

// How the player takes a chapter file by its first four bytes: compiled (the
// "CHP" signature), refused as a file of another kind, or (anything else,
// a file shorter than four bytes included) a text chapter.
enum class ChapterForm { Text, Compiled, OtherKind };
ChapterForm ChapterFormOf(std::span<const uint8_t> firstBytes);

// The file of the help (kind 1) or hypertext (kind 2) topics of a lesson
// whose base name is `baseName`: the base name and ".hlp" or ".hyp", cut to
// 12 characters (a longer name then normally names no file).
std::string TopicFileName(std::string_view baseName, int kind);

// The program and the parameters of a host command are each cut to this
// many characters.
inline constexpr std::size_t kCommandPartMax = 40;

// The command line of a "#U" line's arguments ("program,parameters"): the
// program and the parameters, each cut to kCommandPartMax, joined by a
// blank, and cut at its first NUL byte (the shell gets no more).
std::string HostCommandLine(std::string_view arguments);

// Converts text as the argument readers do (at most 20 characters, decimal
// with optional blanks and sign, anything else 0) and keeps the low byte.
uint8_t NumberByte(std::string_view text);

}  // namespace quill
