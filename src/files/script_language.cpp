/*
 * Holds small rules about chapter signatures, topic file names, host command lines and number
 * arguments. The functions share no state, and each works only on what it is given.
 */
#include "files/script_language.h"

#include <algorithm>

#include "files/block.h"
#include "toolkit/text.h"

namespace quill {

namespace {

constexpr std::size_t kMaxTopicFileName = 12;
constexpr std::size_t kMaxNumberText = 20;

}  // namespace

ChapterForm ChapterFormOf(std::span<const uint8_t> firstBytes) {
  // The first byte must be 3, the length of the three kind letters behind it. A 3 followed by
  // letters not listed below still counts as text.
  if (firstBytes.size() < 4 || firstBytes[0] != 3) return ChapterForm::Text;
  const std::string_view sig(reinterpret_cast<const char*>(firstBytes.data()) + 1, 3);
  if (sig == kind::Chapter) return ChapterForm::Compiled;
  for (std::string_view other : {kind::Help, kind::Hyper, std::string_view("PRE"),
                                 std::string_view("PST"), kind::Test, kind::Quiz,
                                 kind::Screens, kind::Menu}) {
    if (sig == other) return ChapterForm::OtherKind;
  }
  return ChapterForm::Text;
}

std::string TopicFileName(std::string_view baseName, int kind) {
  std::string name(baseName);
  name += kind == 1 ? ".hlp" : ".hyp";
  // The cut can fall inside the extension: "lesson12.hlp" has 12 characters and stays whole, but
  // "lesson123.hlp" becomes "lesson123.hl".
  if (name.size() > kMaxTopicFileName) name.resize(kMaxTopicFileName);
  return name;
}

std::string HostCommandLine(std::string_view arguments) {
  const std::size_t comma = arguments.find(',');
  // Without a comma the whole text is the program, and the line still ends in the joining blank.
  std::string_view program = arguments.substr(0, comma);
  std::string_view parameters =
      comma == std::string_view::npos ? std::string_view() : arguments.substr(comma + 1);
  std::string line = std::string(program.substr(0, kCommandPartMax)) + " " +
                     std::string(parameters.substr(0, kCommandPartMax));
  // The shell is given a C string: a NUL ends the command that runs, so the
  // line ends there for everyone who shows or records it too.
  line.resize(std::min(line.size(), line.find('\0')));
  return line;
}

uint8_t NumberByte(std::string_view text) {
  // Numbers above 255 wrap instead of being capped, so "300" gives 44.
  return static_cast<uint8_t>(ParseInt(text.substr(0, kMaxNumberText)) & 0xFF);
}

}  // namespace quill
