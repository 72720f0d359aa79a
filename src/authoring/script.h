// What the toolchain knows of the chapter script: reading a text chapter
// into lines, the argument readers, and for each command line how the player
// treats it (the lines it consumes, the data block it reads, the label it
// jumps to).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/binary.h"

namespace quill::authoring {

// A text chapter as the player's text reader sees it: CR LF, LF or CR end a
// line, a byte 26 ends the text, a final line end starts no further line.
// With `utf8` the source is UTF-8 and each line is converted to code page 437
// (a character the code page lacks is an error naming the line).
std::vector<std::string> SplitChapterText(const Bytes& data, const std::string& fileName, bool utf8);

// The argument readers of the player, on a copy of the line's rest.
struct ArgText {
  std::string rest;
  // The text before the first comma (empty without one) and after it.
  std::pair<uint8_t, uint8_t> NumberPair();
  uint8_t Number();
  // Removes everything up to and including the first comma (nothing without one).
  void StripThroughComma();
};

// The converted value of a number field: leading blanks, a sign, digits;
// anything else gives 0. The low byte is what the player keeps.
int32_t FieldValue(std::string_view text);

enum class BlockKind { None, Menu, Quiz, Test };

// A "#QT" line: the kind letter and the name, as the player parses them.
struct QuizCommand {
  char kind = 0;     // 'Q' quiz, 'T' test, anything else runs nothing
  std::string name;  // what follows; the file is FileBaseName(name) + extension
  size_t nameStart = 0;  // where the name starts in the line
};
std::optional<QuizCommand> ParseQuizCommand(std::string_view line);

// A "#QM" line.
struct BranchCommand {
  char action = 0;   // 'A', 'L', 'C'
  uint8_t question = 0;  // A: the question number read as the player reads it
  uint8_t choices = 0;   // A: the number of choice lines
  int32_t questionValue = 0;  // A: the number before it became a byte
  int32_t choicesValue = 0;
  std::string rest;  // L, C: the rest of the line after the comma
};
std::optional<BranchCommand> ParseBranchCommand(std::string_view line);

// The data block that the command line reads in a compiled chapter.
BlockKind BlockOf(std::string_view line);
// The extension and the kind signature of a block's separate file.
std::string_view BlockExtension(BlockKind k);
std::string_view BlockSignature(BlockKind k);
// The name that the text form opens for a block: the base name of the
// command's argument and the block's extension.
std::string BlockFileName(std::string_view line, BlockKind k);

// How many of the following script lines the command reads as its own text
// (box lines, question texts, choices, note lines): they are not dispatched.
int ConsumedLines(std::string_view line);
// True when those lines are written with the text renderer.
bool ConsumedLinesRendered(std::string_view line);

// True for a page mark: a line starting with "%" or the byte 136.
bool IsPageMark(std::string_view line);
// The compiled reader's end of chapter: the last "#" of the line followed by
// "X", and no hard space.
bool CompiledReaderEnds(std::string_view line);
// The text form ends the chapter here: a "#X" command.
bool IsEndCommand(std::string_view line);

// The hyperwords a text line marks with "|", as the renderer reads them.
std::vector<std::string> HyperwordsOf(std::string_view line);

// A line of the chapter with its role in the sequence of the script.
struct ScriptLine {
  std::string text;
  size_t number = 0;     // 1-based
  bool consumed = false;  // read by the command before it, not dispatched
  bool rendered = false;  // written with the text renderer (markup, hyperwords)
  BlockKind block = BlockKind::None;  // the data block that follows it
};
// Marks each line as dispatched or consumed, and with its block.
std::vector<ScriptLine> ModelScript(const std::vector<std::string>& lines);
// The same one line at a time, for a chapter read as it streams by.
class ScriptModel {
 public:
  ScriptLine Next(std::string text);

 private:
  size_t number_ = 0;
  int pending_ = 0;
  bool pendingRendered_ = false;
};

}  // namespace quill::authoring
