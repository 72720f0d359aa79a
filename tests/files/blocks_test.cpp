// The readers of the typed lesson files over the player's byte handle: a
// block leaves the handle right behind it, a block that ends early is
// ReadPastEnd, a value out of range is BadBlock, and a test is read piece by
// piece.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/block.h"
#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "files/screen_library.h"
#include "files/topic_file.h"
#include "support/chapter_writer.h"
#include "support/error_code.h"

namespace quill {
namespace {

using test::CodeOf;
using test::TempLesson;

// TempLesson takes a file's contents as a string, so the writers' bytes are copied into one, zero
// bytes included.
std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

MenuData TwoItemMenu() {
  MenuData m;
  m.title = "Tour";
  // Each pair is the caption and then the chapter it leads to, so items[1].chapter reads back as
  // "TWO".
  m.items = {{"First", "ONE"}, {"Second", "TWO"}};
  return m;
}

TestData ThreeQuestionTest() {
  TestData t;
  t.title = "T";
  t.hasHint = true;
  t.hint.lines = {"general"};
  for (const char* q : {"q1", "q2", "q3"}) t.questions.push_back({{q}, {"right", "wrong"}, false, {}});
  t.endMarker = 0;
  t.comments[0] = "bad";
  return t;
}

// A block embedded behind other bytes and followed by a trailer, as in a
// compiled chapter: the handle ends right behind the block.
TEST(BlockReaders, AnEmbeddedBlockLeavesTheHandleRightBehindIt) {
  TempLesson lesson;
  BlockWriter w;
  w.Raw("lead");
  WriteMenuBlock(w, TwoItemMenu());
  // The writer began with the lead bytes, so its size after each block is also the file offset
  // where that block ends.
  size_t menuEnd = w.Size();
  WriteTestBlock(w, ThreeQuestionTest());
  size_t testEnd = w.Size();
  // With bytes left behind the test block, a reader that takes too much ends at a wrong position
  // instead of failing at the end of the file.
  w.Raw("trailer");
  ByteFile f;
  f.Open(lesson.Write("x.bin", Str(w.Out())));
  // Skips the four bytes of "lead", so the reader starts on the menu block itself.
  f.Seek(4);
  BlockReader r(f);
  MenuData m = ReadMenuBlock(r);
  EXPECT_EQ(m.items.size(), 2u);
  EXPECT_EQ(m.items[1].chapter, "TWO");
  EXPECT_EQ(f.Position(), static_cast<int64_t>(menuEnd));
  TestData t = ReadTestBlock(r);
  EXPECT_EQ(t.questions.size(), 3u);
  EXPECT_EQ(t.comments[0], "bad");
  EXPECT_EQ(f.Position(), static_cast<int64_t>(testEnd));
}

TEST(BlockReaders, ATestCutShortAfterItsSecondQuestionGivesTwoQuestionsThenReadPastEnd) {
  TempLesson lesson;
  Bytes full = TestFileBytes(ThreeQuestionTest());
  // Cut inside the third question's record.
  BlockWriter probe;
  // The signature comes first here as it does in the full file, so that sizes measured in the
  // probe are offsets in that file.
  probe.Signature(kind::Test);
  TestData two = ThreeQuestionTest();
  two.questions.resize(2);
  WriteTestBlock(probe, two);
  // Taking 1 + 252 bytes off the probe's end gives the offset right behind question 2; the 5 then
  // reaches into question 3.
  size_t cut = probe.Size() - 1 - 252 + 5;  // the marker of question 3 and four bytes of it
  ByteFile f;
  f.Open(lesson.Write("cut.tst", Str(Bytes(full.begin(), full.begin() + static_cast<long>(cut)))));
  BlockReader r(f);
  r.Signature(kind::Test, "test file");
  TestReader test(r);
  TestHeader h = test.ReadHeader();
  EXPECT_EQ(h.hint.lines.at(0), "general");
  // Counted outside the lambda, so the number survives the exception: 2 shows that both whole
  // questions were handed out before the third one failed.
  int shown = 0;
  int code = CodeOf([&] {
    while (test.NextQuestion()) ++shown;
  });
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(code, ioerr::ReadPastEnd);
}

TEST(BlockReaders, AFieldTheFileEndsInsideIsReadPastEndForEveryFormat) {
  TempLesson lesson;
  // Writes the first `keep` bytes of `whole` to a file, runs `read` over it and returns the error
  // code, which is 0 when nothing is thrown.
  auto cutCode = [&](const Bytes& whole, size_t keep, auto read) {
    ByteFile f;
    f.Open(lesson.Write("f", Str(Bytes(whole.begin(), whole.begin() + static_cast<long>(keep)))));
    BlockReader r(f);
    return CodeOf([&] { read(r); });
  };
  Bytes menu = MenuFileBytes(TwoItemMenu());
  EXPECT_EQ(cutCode(menu, menu.size() - 1, [](BlockReader& r) { ReadMenuFile(r); }), ioerr::ReadPastEnd);
  // The same bytes uncut read without error, so the failure above comes from the one missing byte.
  EXPECT_EQ(cutCode(menu, menu.size(), [](BlockReader& r) { ReadMenuFile(r); }), 0);
  QuizData q;
  q.pairs = {{"a", "b"}};
  Bytes quiz = QuizFileBytes(q);
  EXPECT_EQ(cutCode(quiz, quiz.size() - 1, [](BlockReader& r) { ReadQuizFile(r); }), ioerr::ReadPastEnd);
  TopicFileData topics{"HYP", {{"word", 0, {1, 4, {"text"}}}}};
  Bytes hyp = TopicFileBytes(topics);
  EXPECT_EQ(cutCode(hyp, hyp.size() - 1, [](BlockReader& r) { ReadTopicFile(r); }), ioerr::ReadPastEnd);
  // One screen filled with 7, a value the uncut read below can recognise.
  ScreenLibraryData lib{{{"A", Bytes(kScreenUnit, 7)}}};
  Bytes scr = ScreenLibraryBytes(lib);
  EXPECT_EQ(cutCode(scr, scr.size() - 1, [](BlockReader& r) { ReadScreenLibrary(r); }), ioerr::ReadPastEnd);
  // Nothing is cut here: the library holds one screen and they are numbered from 1, so asking for
  // screen 2 runs past the end.
  EXPECT_EQ(cutCode(scr, scr.size(), [](BlockReader& r) {
              r.Seek(4);
              ReadScreenNames(r);
              EXPECT_EQ(ReadLibraryScreen(r, 1, "A")[0], 7);
              ReadLibraryScreen(r, 2, "past the end");
            }),
            ioerr::ReadPastEnd);
}

TEST(BlockReaders, ValuesBeyondTheirLimitsAreBadBlocksNamingTheOffset) {
  struct Case {
    std::string what;
    Bytes data;
    std::string message;
    // Cases that give no reader of their own are read as menu files.
    std::function<void(BlockReader&)> read = [](BlockReader& r) { ReadMenuFile(r); };
  };
  Bytes menu = MenuFileBytes(TwoItemMenu());
  // The signature fills offsets 0 to 3, so the item count is at offset 4 and the title's length
  // byte at offset 5.
  menu[4] = 10;
  Bytes title = MenuFileBytes(TwoItemMenu());
  title[5] = 41;
  // The index has no entries; only its count is raised to 201, so the reader has to refuse the
  // count before it looks for entries.
  TopicFileData many{"HLP", {}};
  Bytes topics = TopicFileBytes(many);
  topics[4] = 201;
  const std::vector<Case> cases = {
      {"ten menu items", menu, "offset 4: the menu has 10 items; at most 9 fit"},
      {"a title length above its field", title, "offset 5: the menu title: length byte 41"},
      {"201 topic entries", topics, "offset 4: the index has 201 entries; at most 200 fit",
       [](BlockReader& r) { ReadTopicFile(r); }},
      {"another kind", QuizFileBytes({}), "offset 0: not a chapter menu file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reads straight from memory; the name "F" stands in front of the message, as in "F: offset 4:
    // ...".
    BlockReader r(c.data, "F");
    try {
      c.read(r);
      // Reached only when the read returns normally; an exception other than BadBlock leaves the
      // loop and fails the test.
      ADD_FAILURE() << "not refused";
    } catch (const BadBlock& e) {
      EXPECT_NE(std::string(e.what()).find("F: " + c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quill
