// The commands of the script language, written once: each family and
// sub-letter the player knows, its arguments as an author writes them, and
// how many of the following lines it takes as its own text. Lint, compile
// and decompile read the following lines from this table; a test plays each
// command that takes lines and checks that the player takes exactly these.
#pragma once

#include <span>
#include <string_view>

namespace quill {

// How a command counts the lines after it.
enum class FollowingRule {
  None,           // it takes no line
  Field,          // the number in argument field `countField` (its low byte)
  TypedQuestion,  // "#QQ": the form letter and n: n (R) or min(n, 12) (B), and the answer and keywords
  Choices,        // "#QM,A,q,n": min(n, 6) choices; "#QM" with another action takes none
};

struct ScriptCommand {
  char family;  // the letter after "#"
  char sub;     // the sub-letter, or 0 for a family that reads none
  std::string_view form;     // as written, with the optional part in brackets
  std::string_view example;  // a line of the command whose count is "{n}"
  FollowingRule rule = FollowingRule::None;
  int countField = 0;  // Field: the 1-based argument (after the sub-letter's comma) that counts
  int maxLines = 255;  // the most lines the player takes
  bool rendered = false;  // the lines are written with the text renderer
  bool pairSecond = false;  // the count is the second of a pair ("c,n")
};

std::span<const ScriptCommand> ScriptCommands();

// The entry of a command line ("#" and a family letter), by its family and
// sub-letter as the player reads them; nullptr for a family or a sub-letter
// the player does not know (it ignores the line).
const ScriptCommand* FindScriptCommand(std::string_view line);
// True when the family letter is one the player knows.
bool ScriptFamilyKnown(char family);

// How many of the following lines the command line takes, as the player
// reads its arguments; 0 for any other line.
int FollowingLines(std::string_view line);

}  // namespace quill
