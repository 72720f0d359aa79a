// The typed lesson files: their layouts, the YAML sources and the round
// trips, and the refusal of malformed files.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "authoring/authoring_support.h"
#include "authoring/chapter.h"
#include "authoring/decompile.h"
#include "authoring/errors.h"
#include "authoring/info.h"
#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "files/screen_library.h"
#include "files/topic_file.h"
#include "authoring/yaml_source.h"
#include "files/line_codec.h"
#include "support/chapter_writer.h"

namespace quill::authoring::test {
namespace {

// Checks that typed lesson files survive being built from YAML, unpacked and built again, and that
// damaged input is refused with a useful message. Samples become bytes, tests read those bytes at
// fixed offsets or through the file readers, and Unpacked closes the loop back to bytes. Later
// tests patch or cut copies of the same samples, so they depend on the offsets that the layout
// tests establish. Refusals arrive as AuthoringError and are recognised by parts of their text, so
// rewording a message means changing the cases here.
struct Sample {
  const char* name;
  const char* source;
  const char* ext;
};

// Three tests loop over this table: the round trip, the corrupted files and the corrupted sources.
// A new row is covered by them at once, but its images come from their callbacks, which tell only
// "a.img" from other names.
const Sample kSamples[] = {
    {"menu", kMenuSource, ".MNU"},   {"quiz", kQuizSource, ".QIZ"},     {"test", kTestSource, ".TST"},
    {"help", kHelpSource, ".hlp"},   {"hyper", kHyperSource, ".hyp"},   {"screens", kScreensSource, ".SCR"},
};

// Unpacks data and builds the resulting YAML, answering its image names from the side files in
// memory; an unknown name yields empty bytes. The unpack result is copied to out before the build,
// so the caller has it even when the build throws.
Bytes Unpacked(const Bytes& data, UnpackResult* out = nullptr) {
  UnpackResult u = UnpackToYaml(data, "in", "in");
  if (out) *out = u;
  return BuildFromYaml(u.yaml, "in.yaml", [&](const std::string& name, size_t) {
           for (const auto& f : u.sideFiles)
             if (f.name == name) return f.data;
           return Bytes{};
         }).bytes;
}

TEST(TypedFiles, BuildUnpackBuildGivesTheSameBytesForEveryKind) {
  for (const auto& s : kSamples) {
    SCOPED_TRACE(s.name);
    BuildResult first = BuildFromYaml(s.source, "sample.yaml", [](const std::string& n, size_t) {
      return n == "a.img" ? ImageA() : ImageB();
    });
    EXPECT_EQ(first.kindExtension, s.ext);
    UnpackResult u;
    Bytes again = Unpacked(first.bytes, &u);
    EXPECT_EQ(again, first.bytes) << u.yaml;
    EXPECT_FALSE(u.fillerDiffers);
    // And the source written by unpack is itself stable.
    EXPECT_EQ(UnpackToYaml(again, "in", "in").yaml, u.yaml);
  }
}

TEST(TypedFiles, MenuLayout) {
  Bytes m = BuildSample(kMenuSource);
  // A menu is 137 bytes of header and 44 per item, here 225. An item is a caption field of 31
  // bytes and a chapter name field of 13, each a length byte and room for the text, so item 1 has
  // its lengths at 137 and 168.
  ASSERT_EQ(m.size(), 137u + 2 * 44);
  EXPECT_EQ(S(Bytes(m.begin(), m.begin() + 4)), std::string("\x03MNU"));
  EXPECT_EQ(m[4], 2);                          // item count
  EXPECT_EQ(m[5], 8);                          // title length
  EXPECT_EQ(S(Bytes(m.begin() + 6, m.begin() + 14)), "The tour");
  EXPECT_EQ(m[14], 0);                         // filler is zero
  EXPECT_EQ(m[128], 15);                       // title foreground
  EXPECT_EQ(m[136], 2);                        // frame style
  EXPECT_EQ(m[137], 11);                       // first caption length
  EXPECT_EQ(m[137 + 31], 5);                   // first chapter name length
  EXPECT_EQ(S(Bytes(m.begin() + 169, m.begin() + 174)), "CHAP1");
  // UTF-8 in the source, code page 437 in the file: é is 130, ☺ is 1.
  EXPECT_EQ(m[137 + 44 + 1 + 3], 130);
  // Item 2 begins at 181 and its text at 182, so its sixth character lies at 187. It would lie one
  // byte later if é took the two bytes it has in UTF-8.
  EXPECT_EQ(m[137 + 44 + 1 + 5], 1);
}

TEST(TypedFiles, QuizAndTestLayouts) {
  Bytes q = BuildSample(kQuizSource);
  // After the signature come 219 bytes up to the pairs, 72 per pair and 252 of comments: 4 + 219 +
  // 216 + 252 = 691.
  EXPECT_EQ(q.size(), 4u + 471 + 72 * 3);
  EXPECT_EQ(q[4 + 31], 2);    // marking
  EXPECT_EQ(q[4 + 216], 3);   // pairs
  EXPECT_EQ(q[4 + 219], 3);   // "Dog"
  // Pairs are not interleaved: the three questions of 36 bytes come first, then the three answers,
  // so the first answer starts 108 bytes after the first question.
  EXPECT_EQ(q[4 + 219 + 3 * 36], 4);  // "Woof"
  EXPECT_EQ(q[4 + 219 + 72 * 3], 2);  // "c1"

  Bytes t = BuildSample(kTestSource);
  // ReadTestBlock takes a block without its signature, as a chapter embeds it, so reading starts
  // at 4.
  BlockReader r(t, "t", 4);
  TestData d = ReadTestBlock(r);
  EXPECT_EQ(r.Pos(), t.size());
  ASSERT_EQ(d.questions.size(), 3u);
  EXPECT_TRUE(d.hasHint);
  EXPECT_EQ(d.hint.width, 30);
  EXPECT_TRUE(d.questions[1].hasHint);
  EXPECT_EQ(d.questions[2].lines.size(), 0u);
  // Title 31, marking 1, flag 2, hint 2 + 2 * 71, then the first marker.
  EXPECT_EQ(t[4 + 34 + 2 + 142], kQuestionMarker);
  // The flag is a one-character string, a length byte of 1 and then Y, so it takes two of the 34
  // bytes before the hint.
  EXPECT_EQ(S(Bytes(t.begin() + 4 + 32, t.begin() + 4 + 34)), std::string("\x01Y"));
  // The list ends with a byte other than the marker, then the comments.
  EXPECT_EQ(t[t.size() - 252 - 1], 0);
}

TEST(TypedFiles, TopicsAreShiftedLinesEndedByABracketLineAndSharedWhenEqual) {
  Bytes h = BuildSample(kHelpSource);
  TopicFileData t = ReadWhole(ReadTopicFile, h, "h");
  ASSERT_EQ(t.entries.size(), 3u);
  EXPECT_EQ(t.entries[0].topic.height, 2);   // from the lines
  EXPECT_EQ(t.entries[0].topic.width, 23);
  EXPECT_EQ(t.entries[1].topic.height, 4);   // as given
  EXPECT_EQ(t.entries[1].topic.lines.back(), "");
  EXPECT_EQ(t.entries[1].topic.lines.front(), " PAGEBACK shows");
  // A second copy of an equal topic would read back just the same, so it is the position that
  // shows the sharing.
  EXPECT_EQ(t.entries[2].position, t.entries[0].position);
  size_t pos = static_cast<size_t>(t.entries[0].position);
  // Signature and count take 5 bytes and each index entry 35, a word field of 31 and a position of
  // 4, so the first topic is at 110.
  EXPECT_EQ(pos, 5u + 3 * 35);
  EXPECT_EQ(h[pos], 2);
  EXPECT_EQ(h[pos + 1], 23);
  EXPECT_EQ(UnshiftByte(h[pos + 2]), 'P');
  // The first line is as long as the topic is wide, 23 characters, so its end byte comes right
  // after them. Height and width are plain bytes; the text after them is shifted.
  EXPECT_EQ(UnshiftByte(h[pos + 2 + 23]), LineEndByte);
}

TEST(TypedFiles, ScreenLibraryUnitsAndImages) {
  Bytes lib = BuildSample(kScreensSource);
  // Unit 0 holds the count and the names, and each screen fills one unit after it. A name takes 21
  // bytes with its length byte, so three names end at 68 and the rest of the unit is zero.
  ASSERT_EQ(lib.size(), 4 * kScreenUnit);
  EXPECT_EQ(lib[4], 3);
  EXPECT_EQ(lib[5], 5);
  EXPECT_EQ(lib[5 + 21], 3);
  for (size_t i = 5 + 3 * 21; i < kScreenUnit; ++i) ASSERT_EQ(lib[i], 0) << i;
  EXPECT_EQ(Bytes(lib.begin() + 4000, lib.begin() + 8000), ImageA());
  EXPECT_EQ(Bytes(lib.begin() + 12000, lib.end()), ImageB());
  UnpackResult u = UnpackToYaml(lib, "SCREENS.SCR", "SCREENS");
  ASSERT_EQ(u.sideFiles.size(), 3u);
  EXPECT_EQ(u.sideFiles[0].name, "SCREENS-01.img");
  EXPECT_EQ(u.sideFiles[1].data, ImageB());
}

TEST(TypedFiles, UnpackOfForeignFillerGivesTheFileBackWithZeros) {
  Bytes m = BuildSample(kMenuSource);
  Bytes dirty = m;
  dirty[20] = 'x';  // inside the title's filler
  UnpackResult u;
  // The result equals the clean m, not dirty: the stray byte is not carried into the YAML, and
  // fillerDiffers tells the caller that the round trip was not exact.
  EXPECT_EQ(Unpacked(dirty, &u), m);
  EXPECT_TRUE(u.fillerDiffers);
  Bytes lib = BuildSample(kScreensSource);
  lib[3000] = 7;  // unit 0's unread remainder
  EXPECT_EQ(Unpacked(lib, &u), BuildSample(kScreensSource));
  EXPECT_TRUE(u.fillerDiffers);
}

TEST(TypedFiles, TopicTextThatABlockCannotHoldIsWrittenAsLines) {
  TopicFileData t{"HYP", {}};
  // A YAML block takes its indentation from its first line, so these leading blanks would be lost
  // in "text: |".
  t.entries.push_back({"a", 0, {1, 10, {"  indented first"}}});
  // A plain YAML block drops empty lines at its end, so the second line would vanish.
  t.entries.push_back({"b", 0, {2, 5, {"x", ""}}});
  t.entries.push_back({"c", 0, {2, 5, {"plain", "text"}}});
  Bytes file = TopicFileBytes(t);
  UnpackResult u;
  EXPECT_EQ(Unpacked(file, &u), file);
  EXPECT_NE(u.yaml.find("text: |"), std::string::npos) << u.yaml;
  EXPECT_NE(u.yaml.find("\"  indented first\""), std::string::npos) << u.yaml;
}

// --- malformed files ----------------------------------------------------

struct Malformed {
  std::string what;
  Bytes data;
  std::string message;  // part of the error
};

// Demands an AuthoringError that contains the case's message and starts with "F: ", so read must
// pass "F" as the file name. ADD_FAILURE does not throw, so the remaining cases still run; an
// exception of another type leaves the function and fails the test.
void ExpectRefused(const std::vector<Malformed>& cases, const std::function<void(const Bytes&)>& read) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      read(c.data);
      ADD_FAILURE() << "accepted";
    } catch (const AuthoringError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("F: ", 0), 0u) << e.what();
    }
  }
}

// Works on a copy, so the caller's bytes stay whole for the next case. n must not exceed the size,
// or resize would pad with zeros instead of cutting.
Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}
Bytes Set(Bytes b, size_t at, uint8_t v) {
  b[at] = v;
  return b;
}

TEST(TypedFiles, MalformedFilesAreRefusedWithTheirOffset) {
  Bytes menu = BuildSample(kMenuSource);
  Bytes quiz = BuildSample(kQuizSource);
  Bytes test = BuildSample(kTestSource);
  Bytes help = BuildSample(kHelpSource);
  Bytes lib = BuildSample(kScreensSource);
  // The offset in a message is where the unreadable field starts, not where the file ends: a menu
  // cut to 150 leaves 13 of the 31 caption bytes and is refused at 137. In the test file, 4 + 34 +
  // 144 = 182 is the first question marker, followed by the line count and the choice count.
  // Cutting 253 bytes takes the comments and the byte that ends the questions. In the help file
  // the top byte of a little-endian position becomes 0x7F, which points far past the end.
  std::vector<Malformed> cases = {
      {"menu truncated in an item", Cut(menu, 150), "offset 137: the file ends inside the caption of item 1"},
      {"menu of 10 items", Set(menu, 4, 10), "offset 4: the menu has 10 items"},
      {"menu title length 41", Set(menu, 5, 41), "offset 5: the menu title: length byte 41"},
      {"menu chapter name length 13", Set(menu, 168, 13), "offset 168: the chapter name of item 1: length byte 13"},
      {"unknown signature", Set(menu, 1, 'Q'), "offset 0: unknown kind signature \"QNU\""},
      {"quiz of 11 pairs", Set(quiz, 4 + 216, 11), "offset 220: the quiz has 11 pairs"},
      {"quiz of 0 pairs", Set(quiz, 4 + 216, 0), "the quiz has 0 pairs"},
      {"quiz truncated in the comments", Cut(quiz, quiz.size() - 1), "grade comment 12"},
      {"quiz answer length 36", Set(quiz, 4 + 219 + 3 * 36, 36), "answer 1: length byte 36"},
      {"test truncated after the title", Cut(test, 40), "the file ends inside"},
      {"test hint of 17 lines", Set(test, 4 + 34, 17), "the general hint has 17 lines"},
      {"test hint 76 wide", Set(test, 4 + 35, 76), "offset 39: the general hint is 76 columns wide; at most 75"},
      {"test question of 9 lines", Set(test, 4 + 34 + 144 + 1, 9), "question 1 has 9 lines"},
      {"test question of 7 choices", Set(test, 4 + 34 + 144 + 2, 7), "question 1 has 7 choices"},
      {"test question of 0 choices", Set(test, 4 + 34 + 144 + 2, 0), "question 1 has 0 choices"},
      {"test without an end marker", Cut(test, test.size() - 253), "a question marker"},
      {"help index truncated", Cut(help, 38), "offset 36: the file ends inside the topic position of entry 1"},
      {"help topic outside the file", Set(help, 5 + 31 + 3, 0x7F), "outside the file"},
      {"help topic without its bracket line", Cut(help, help.size() - 2), "no closing \"]\" line"},
      {"help word length 31", Set(help, 5, 31), "the word of entry 1: length byte 31"},
      {"library short of its last screen", Cut(lib, lib.size() - 1), "screen 3 (\"TITLE\") should fill bytes 12000"},
      {"library of 101 names", Set(lib, 4, 101), "the player reads at most 100"},
      {"library name length 21", Set(lib, 5, 21), "the name of screen 1: length byte 21"},
      {"shorter than a signature", B("\x03M"), "offset 0: the file has 2 bytes"},
  };
  ExpectRefused(cases, [](const Bytes& d) {
    // Every reader refuses through the same path that unpack and info use.
    UnpackToYaml(d, "F", "F");
  });
}

TEST(TypedFiles, CorruptedFilesAreReadOrRefusedNeverMisread) {
  // Random bytes changed, files cut short: every reader either reads the
  // file or refuses it with its own error; nothing else escapes.
  std::vector<Bytes> files;
  for (const auto& s : kSamples) files.push_back(BuildSample(s.source));
  // Adds a compiled chapter with a menu and a test inside it. Embedded blocks have no signature,
  // hence substr(4).
  files.push_back(B(quill::test::CompileItemsForTest(
      {std::string("@Q0"), std::string("#QM,A,0,1"), std::string("x"), std::string("@1"), std::string("#MM"),
       quill::test::RawBytes{S(BuildSample(kMenuSource)).substr(4)}, std::string("#QT,T,T"),
       quill::test::RawBytes{S(BuildSample(kTestSource)).substr(4)}, std::string("%"), std::string("#X")})));
  // The fixed seed makes a failing round repeatable. An added draw or file changes the rounds
  // after it.
  std::mt19937 rng(20261220);
  quill::test::TempLesson dir;
  auto WriteTemp = [&dir](const Bytes& b) { return dir.Write("F", S(b)); };
  for (const Bytes& original : files) {
    for (int round = 0; round < 300; ++round) {
      Bytes b = original;
      int changes = 1 + static_cast<int>(rng() % 4);
      // The first 4 bytes are spared so that the file still reaches the reader of its kind. This
      // must come before the cut: with 4 bytes the modulus would be zero, and with fewer it would
      // wrap round.
      for (int i = 0; i < changes; ++i) b[4 + rng() % (b.size() - 4)] = static_cast<uint8_t>(rng());
      if (round % 5 == 0) b.resize(rng() % b.size());
      SCOPED_TRACE("round " + std::to_string(round) + " of a " + SignatureOf(original) + " file");
      try {
        if (SignatureOf(b) == "CHP") {
          DecompileChapter(b, "F", "F.chp", {true});
        } else {
          UnpackToYaml(b, "F", "F");
        }
      } catch (const AuthoringError& e) {
        // A refusal names the file it refuses.
        EXPECT_EQ(std::string(e.what()).rfind("F", 0), 0u) << e.what();
      }
      // A separate try, so that a file already refused above is still given to the info reader,
      // this time from disk.
      try {
        DescribeLessonFile(WriteTemp(b), "F");
      } catch (const AuthoringError& e) {
        // A refusal names the file it refuses.
        EXPECT_EQ(std::string(e.what()).rfind("F", 0), 0u) << e.what();
      }
    }
  }
}

TEST(TypedFiles, CorruptedSourcesAreBuiltOrRefusedWithALine) {
  std::mt19937 rng(1221);
  // Characters with a meaning in YAML, blanks, digits, letters and the two bytes of é. Bytes are
  // drawn singly, so broken UTF-8 occurs too.
  const std::string noise = ":-[]{},\"'|>#&*!%@` \n\t0129aZ\xC3\xA9";
  for (const auto& sample : kSamples) {
    std::string original = sample.source;
    for (int round = 0; round < 300; ++round) {
      std::string y = original;
      int changes = 1 + static_cast<int>(rng() % 3);
      for (int i = 0; i < changes; ++i) y[rng() % y.size()] = noise[rng() % noise.size()];
      SCOPED_TRACE(y);
      try {
        BuildFromYaml(y, "S", [](const std::string& n, size_t) { return n == "a.img" ? ImageA() : Bytes{}; });
      } catch (const AuthoringError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("S:", 0), 0u) << e.what();
      }
    }
  }
}

TEST(TypedFiles, UnpackSaysWhyAFileHasNoSource) {
  Bytes quiz = BuildSample(kQuizSource);
  // The marking byte follows the 31-byte title. The expected text names the YAML field and its
  // range, in the same words as the refusal of a source with marking 4 below.
  quiz[4 + 31] = 7;  // a marking mode the player does not know
  try {
    UnpackToYaml(quiz, "F", "F");
    ADD_FAILURE();
  } catch (const AuthoringError& e) {
    EXPECT_NE(std::string(e.what()).find("`marking`: 7 is outside 1 to 3"), std::string::npos) << e.what();
  }
}

// Calls the readers directly, because UnpackToYaml would pick the right one by the signature. A
// quiz serves all four cases, as none of these readers takes it.
TEST(TypedFiles, EachReaderRefusesAnotherKind) {
  Bytes quiz = BuildSample(kQuizSource);
  ExpectRefused({{"quiz as a menu", quiz, "offset 0: not a chapter menu file"}},
                [](const Bytes& d) { ReadWhole(ReadMenuFile, d, "F"); });
  ExpectRefused({{"quiz as a test", quiz, "offset 0: not a test file"}},
                [](const Bytes& d) { ReadWhole(ReadTestFile, d, "F"); });
  ExpectRefused({{"quiz as topics", quiz, "offset 0: not a help or hypertext file"}},
                [](const Bytes& d) { ReadWhole(ReadTopicFile, d, "F"); });
  ExpectRefused({{"quiz as screens", quiz, "offset 0: not a screen library"}},
                [](const Bytes& d) { ReadWhole(ReadScreenLibrary, d, "F"); });
}

TEST(TypedFiles, TooLongATopicLineIsRefused) {
  TopicFileData t{"HLP", {}};
  // One character over the limit. TopicFileBytes writes the line all the same, so the refusal
  // tested is the reader's.
  t.entries.push_back({"w", 0, {1, 1, {std::string(255, 'x')}}});
  Bytes file = TopicFileBytes(t);
  ExpectRefused({{"255 characters", file, "has 255 characters; at most 254"}}, [](const Bytes& d) {
    ReadWhole(ReadTopicFile, d, "F");
  });
}

// --- sources ------------------------------------------------------------

struct BadSource {
  std::string what;
  std::string yaml;
  std::string message;
};

TEST(TypedFiles, BadSourcesNameTheirLine) {
  std::string menuItems = "frame_style: 2\nitems: []\n";
  std::string colours = "colours: {title: [1, 2], page: 1, highlight: [1, 2], item: 1, box: 1, frame: 1}\n";
  // Some sources have two mistakes and so fix which is reported: titel is named although the title
  // is missing, and marking 4 although there are no questions.
  const std::vector<BadSource> cases = {
      {"no kind", "title: x\n", "S:1: missing field `kind`"},
      {"unknown kind", "kind: poster\n", "S:1: unknown kind \"poster\""},
      {"not YAML", "kind: menu\n  title: [\n", "S:2: not valid YAML"},
      {"title too long", "kind: menu\ntitle: \"" + std::string(41, 'x') + "\"\n" + colours + menuItems,
       "S:2: `title`: 41 characters; at most 40 fit"},
      {"unknown field", "kind: menu\ntitel: x\n", "S:2: unknown field `titel`"},
      {"missing colours", "kind: menu\ntitle: x\n" + menuItems, "missing field `colours`"},
      {"colour not a number", "kind: menu\ntitle: x\ncolours: {title: [a, 2], page: 1, highlight: [1, 2], item: 1, box: 1, frame: 1}\n" + menuItems,
       "S:3: `title` foreground: \"a\" is not a whole number"},
      {"frame style 10", "kind: menu\ntitle: x\n" + colours + "frame_style: 10\nitems: []\n",
       "S:4: `frame_style`: 10 is outside 0 to 9"},
      {"ten items", "kind: menu\ntitle: x\n" + colours + "frame_style: 1\nitems: [" +
                        std::string("{caption: a, chapter: b}, ") + "{caption: a, chapter: b}, {caption: a, chapter: b}, "
                        "{caption: a, chapter: b}, {caption: a, chapter: b}, {caption: a, chapter: b}, "
                        "{caption: a, chapter: b}, {caption: a, chapter: b}, {caption: a, chapter: b}, "
                        "{caption: a, chapter: b}]\n",
       "S:5: `items`: 10 entries; it takes 0 to 9"},
      {"no code page 437 glyph", "kind: hypertext\nentries:\n  - word: \"\u20ac\"\n    lines: []\n",
       "S:3: `word`: a character that code page 437 does not have"},
      {"topic line that ends the topic", "kind: help\nentries:\n  - word: a\n    lines: [ok, \"]early\"]\n",
       "starts with \"]\""},
      {"eleven comments", "kind: quiz\ntitle: q\nmarking: 1\nquestion_column: 1\nanswer_column: 2\n"
                          "pairs: [{question: a, answer: b}]\ncomments: [a,b,c,d,e,f,g,h,i,j,k]\n",
       "S:7: `comments`: 11 entries; it takes 12 to 12"},
      {"marking 4", "kind: test\ntitle: t\nmarking: 4\n", "S:3: `marking`: 4 is outside 1 to 3"},
      {"test of no questions", "kind: test\ntitle: t\nmarking: 1\nquestions: []\ncomments: [a,b,c,d,e,f,g,h,i,j,k,l]\n",
       "S:4: `questions`: 0 entries; it takes 1 to 10"},
      {"choice too long", "kind: test\ntitle: t\nmarking: 1\nquestions:\n  - lines: []\n    choices: [\"" +
                              std::string(71, 'c') + "\"]\n",
       "S:6: `choices` 1: 71 characters; at most 70 fit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      BuildFromYaml(c.yaml, "S", [](const std::string&, size_t) { return Bytes{}; });
      ADD_FAILURE() << "accepted";
    } catch (const AuthoringError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quill::authoring::test
