// The "#A" pages read their text lines from a compiled chapter as from a text
// one, and the chapter goes on behind them.
#include <gtest/gtest.h>

#include <string>

#include "support/lesson_harness.h"

namespace quill::test {
namespace {

TEST(PicturesCompiled, NotesAndBigLettersTakeTheirLinesFromACompiledChapter) {
  for (bool compiled : {false, true}) {
    SCOPED_TRACE(compiled ? "compiled" : "text");
    LessonHarness note;
    const std::vector<std::string> noteLines = {"#AR,1,2", "first", "#second", "after", "#X"};
    if (compiled) note.RunCompiled(noteLines); else note.RunText(noteLines);
    const TextScreen& sc = note.Screen();
    // The note's lines are text, even one that looks like a command.
    EXPECT_EQ(Chars(sc, 27, 14, 36), std::string(16, ' ') + "first" + std::string(15, ' ')) << ScreenDump(sc);
    EXPECT_EQ(Chars(sc, 27, 15, 36), std::string(15, ' ') + "#second" + std::string(14, ' '));
    EXPECT_EQ(Chars(sc, 27, 16, 5), "after");

    LessonHarness big;
    const std::vector<std::string> bigLines = {"#AB,1", "#T", "#C1,R2", "tail", "#X"};
    if (compiled) big.RunCompiled(bigLines); else big.RunText(bigLines);
    // "#T" was drawn in big letters, not run; the chapter went on behind it.
    EXPECT_EQ(Chars(big.Screen(), 1, 2, 4), "tail") << ScreenDump(big.Screen());
    EXPECT_EQ(big.Screen().At(1, 1).ch, ' ');
    EXPECT_EQ(big.Screen().At(38, 10).ch, 219);
  }
}

}  // namespace
}  // namespace quill::test
