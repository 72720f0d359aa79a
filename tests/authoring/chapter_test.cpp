// Compiling and decompiling chapters: the tables, the blocks, the hard
// spaces, the limits, and the round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>

#include "authoring/authoring_support.h"
#include "authoring/chapter.h"
#include "authoring/decompile.h"
#include "authoring/errors.h"
#include "files/script_language.h"
#include "files/line_codec.h"
#include "support/headless_run.h"
#include "support/chapter_writer.h"

namespace quill::authoring::test {
namespace {

using quill::test::ChapterItem;
using quill::test::CompileForTest;
using quill::test::CompileItemsForTest;
using quill::test::RawBytes;
using quill::test::TempLesson;

// The last line gets its line end too, so a joined chapter ends in a newline, and an empty string
// gives a blank line.
std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The name "C.chp" is what the expected messages below begin with, and `dir` is where the files
// named by #M and #QT are looked up.
Bytes Compile(const std::string& text, const std::filesystem::path& dir = ".", CompileOptions opt = {}) {
  return CompileChapter(B(text), "C.chp", dir, opt).bytes;
}

// Gives the error text, or "(accepted)" when nothing was thrown. No expected message occurs in
// "(accepted)", so a wrongly accepted chapter fails the caller's search and shows up in its
// output. Exceptions of other types pass through.
std::string CompileError(const std::string& text, const std::filesystem::path& dir = ".") {
  try {
    Compile(text, dir);
  } catch (const AuthoringError& e) {
    return e.what();
  }
  return "(accepted)";
}

// The expected bytes come from the tests' own chapter writer, not from the compiler, so a slip in
// the format shows unless both make the same one.
TEST(Compile, AgreesWithTheIndependentWriterOfTheTests) {
  const std::vector<std::vector<std::string>> chapters = {
      {"#X"},
      {"Hello", "", "#W", "%", "Page two", "#W", "%", "Page three", "#X"},
      {"\x88 a page mark too", "{raw ~Y |x|", "#C10,R5", "text", "#X"},
      {"@Q0", "Pick one", "#QM,A,0,2", "Red", "Blue", "@1", "red", "#QM,C,0", "@2", "blue", "#QM,L,0", "@C0",
       "%", "after", "#X"},
      {"@Q2", "#QM,A,2,3", "a", "b", "c", "@1", "#QM,C,2", "@2", "#QM,C,2", "@3", "#QM,L,2", "@C2",
       "@Q5", "#QM,A,5,1", "only", "@1", "#QM,C,5", "@C5", "#X"},
  };
  for (const auto& lines : chapters) {
    SCOPED_TRACE(Join(lines));
    EXPECT_EQ(S(Compile(Join(lines))), CompileForTest(lines));
  }
}

TEST(Compile, CommandsTakeTheirTextLinesAsThePlayerReadsThem) {
  // Each number is how many following lines the command reads as its text. #BN and #BO give it as
  // their eighth number; #BX has one there too but reads none. #QQ,R,2 reads two lines more than
  // its number, and #QQ,B,20 stops at 14; #QM,A,0,9 stops at 6. A box count of 300 wraps to 300 -
  // 256 = 44, while 40000, beyond a signed 16-bit number, gives 0. A command further along the
  // line, as in "Text #BN", reads nothing.
  const std::vector<std::pair<std::string, int>> cases = {
      {"#BN,10,5,70,12,2,0,1,3", 3}, {"#BO,1,1,10,10,5,1,0,2,15,1", 2}, {"#BX,1,1,10,10,5,1,0,2", 0},
      {"#BN", 0},                    {"#QQ,R,2", 4},                    {"#QQ,B,20", 14},
      {"#QQ,X,2", 0},                {"#QM,A,3,2", 2},                  {"#QM,A,3", 3},
      {"#QM,L,3", 0},                {"#AR,1,3", 3},                    {"#AH,0,12", 12},
      {"#AL,4,14,0", 4},             {"#AB,5", 3},                      {"#AB,0", 0},
      {"#AC,10,5,15,0,Caption", 0},  {"#BN,1,1,9,9,1,0,0,300", 44},     {"Text #BN,1,1,9,9,1,0,0,3", 0},
      {"#QM,A,0,9", 6},              {"#BN,1,1,9,9,1,0,0,40000", 0},    {"#AR,7", 7},
  };
  for (const auto& [line, n] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ConsumedLines(line), n);
  }
}

TEST(Compile, LineEndsAndTheEndOfTextByte) {
  std::string want = CompileForTest({"one", "two", "", "three", "#X"});
  // All four spellings must give the same bytes: CR LF, LF, a lone CR, and a byte 1A that ends the
  // text with the rest ignored. Two of them have no line end after #X. The last literal is split
  // because "\x1a" would otherwise take the "a" of "after" as another hex digit.
  for (const std::string text : {"one\r\ntwo\r\n\r\nthree\r\n#X\r\n", "one\ntwo\n\nthree\n#X", "one\rtwo\r\rthree\r#X\r",
                                 "one\ntwo\n\nthree\n#X\n\x1a" "after the end\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(S(Compile(text)), want);
  }
}

TEST(Compile, PageTableCountsOnlyDispatchedMarks) {
  // The box takes the next two lines as its text: the "%" among them is
  // written, not counted.
  Bytes c = Compile(Join({"%", "#BN,10,5,70,12,2,0,1,2", "%in the box", "line", "%", "#X"}));
  // Byte 4 holds the number of page marks; it would be 3 if the "%" inside the box counted.
  ASSERT_EQ(c[4], 2);
  std::vector<ChapterItem> items = {std::string("%"), std::string("#BN,10,5,70,12,2,0,1,2"),
                                    std::string("%in the box"), std::string("line"), std::string("%"),
                                    std::string("#X")};
  // Offsets just behind lines 1 and 5.
  auto at = [&](int k) { return c[5 + 4 * k] | (c[6 + 4 * k] << 8); };
  // Each stored line takes its characters and one end byte, so the first "%" takes 2 and its page
  // starts 2 bytes into the body.
  EXPECT_EQ(at(0), kChapterBodyOffset + 2);
  // The lines up to the second mark take 2, 22 + 1, 11 + 1, 4 + 1 and 2 bytes, so that page starts
  // 44 bytes into the body.
  EXPECT_EQ(at(1), kChapterBodyOffset + 2 + 23 + 12 + 5 + 2);
}

TEST(Compile, BlocksFollowTheLinesThatReadThem) {
  TempLesson dir;
  Bytes menu = BuildSample(kMenuSource), quiz = BuildSample(kQuizSource), test = BuildSample(kTestSource);
  dir.Write("MAIN.MNU", S(menu));
  dir.Write("Animals.qiz", S(quiz));
  dir.Write("T1.TST", S(test) + "trailing bytes are not part of the block");
  // The lookup drops the drive and folder, puts the kind's own extension in place of XYZ, and
  // ignores case: MAIN.XYZ finds MAIN.MNU and ANIMALS finds Animals.qiz.
  std::string text = Join({"#MC:\\LESSON\\MAIN.XYZ", "#QT,Q,ANIMALS", "#QQ,R,1", "#QT,T,T1", "answer", "keys",
                           "#QT,T,T1", "#X"});
  CompileResult r = CompileChapter(B(text), "C.chp", dir.Dir());
  // The typed-answer question reads three lines: the "#QT" among them is
  // question text and carries no block.
  std::vector<ChapterItem> items = {
      std::string("#MC:\\LESSON\\MAIN.XYZ"), RawBytes{S(menu).substr(4)}, std::string("#QT,Q,ANIMALS"),
      RawBytes{S(quiz).substr(4)},           std::string("#QQ,R,1"),      std::string("#QT,T,T1"),
      std::string("answer"),                 std::string("keys"),         std::string("#QT,T,T1"),
      RawBytes{S(test).substr(4)},           std::string("#X")};
  // The blocks are expected without the four-byte signature of their files, hence substr(4), and
  // without the bytes trailing T1.TST.
  EXPECT_EQ(S(r.bytes), CompileItemsForTest(items));
  EXPECT_EQ(r.blockFiles.size(), 3u);
}

TEST(Compile, MissingOrWrongBlockFilesNameTheLine) {
  TempLesson dir;
  // A sound file of the wrong kind: the name fits #QT,Q but the content is a test.
  dir.Write("WRONG.QIZ", S(BuildSample(kTestSource)));
  dir.Write("BAD.TST", S(BuildSample(kTestSource)).substr(0, 50));
  struct Case {
    std::string text, message;
  };
  // Faults in the chapter are reported by its name and 1-based line; a fault inside a block file
  // is reported by that file's name and a byte offset. BAD.TST is cut at 50 bytes, and the offset
  // 40 lies before the cut.
  const std::vector<Case> cases = {
      {"#MNOWHERE\n#X\n", "C.chp:1: NOWHERE.MNU is missing"},
      {"text\n#QT,Q,WRONG\n#X\n", "C.chp:2: " + (dir.Dir() / "WRONG.QIZ").string() + " is not a QIZ file"},
      {"#QT,T,BAD\n#X\n", "BAD.TST: offset 40: the file ends inside"},
      {"#QT,T,\n#X\n", "C.chp:1: the command names no file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NE(CompileError(c.text, dir.Dir()).find(c.message), std::string::npos) << CompileError(c.text, dir.Dir());
  }
}

TEST(Compile, LinesTheCompiledReaderWouldEndAtGetAHardSpace) {
  struct Case {
    std::string line;
    std::string stored;  // "" when the line is stored as it is
  };
  const std::string hs(1, static_cast<char>(HardSpace));
  // The hard space takes the place of the first blank in the line, whether that stands before the
  // #X or after it. So "#T The #X key" changes behind "#T", and the blank next to #X stays.
  const std::vector<Case> cases = {
      {"Press #X to leave", "Press" + hs + "#X to leave"},
      {"#T The #X key", "#T" + hs + "The #X key"},
      {"a #X then #Y", ""},     // a later "#" is the end mark
      {"#X and more", ""},      // a real end in both forms
      {"#x lower case", ""},
      {"x#Xy z", "x#Xy" + hs + "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> lines = {c.line, "#X"};
    std::vector<std::string> stored = {c.stored.empty() ? c.line : c.stored, "#X"};
    EXPECT_EQ(S(Compile(Join(lines))), CompileForTest(stored));
  }
  // With no blank to replace, the line cannot be stored without ending the chapter early, so it is
  // refused.
  EXPECT_NE(CompileError("x#X\n#X\n").find("C.chp:1: a compiled chapter would end at this line"), std::string::npos);
  // A choice line is read, not dispatched: a lone "#X" there is no end in
  // the text form, and has no blank to spare.
  EXPECT_NE(CompileError("#QM,A,0,1\n#X\n@1\n#X\n").find("C.chp:2:"), std::string::npos);
}

TEST(Compile, AChapterWithoutAnEndEndsLikeTheTextForm) {
  // Without an end, a blank line and "#X" are added. An end already there adds nothing, the lines
  // behind it are kept, and "#Xtra" counts as an end because it begins with #X.
  EXPECT_EQ(S(Compile("Hello\n")), CompileForTest({"Hello", "", "#X"}));
  EXPECT_EQ(S(Compile("")), CompileForTest({"", "#X"}));
  EXPECT_EQ(S(Compile("#X\n\n\n")), CompileForTest({"#X", "", ""}));
  EXPECT_EQ(S(Compile("Hello\n#Xtra\n")), CompileForTest({"Hello", "#Xtra"}));
}

TEST(Compile, OverLimitInputNamesTheFileAndLine) {
  std::string pages;
  for (int i = 0; i < 151; ++i) pages += "%\n";
  struct Case {
    std::string what, text, message;
  };
  // Question numbers run from 0 to 9 and choices from 1 to 6, so the cases step just outside.
  // Answer labels and the @C label of a jump on must come after the command, so one standing
  // before it does not count; a jump back needs its @Q label somewhere in the chapter. In the last
  // case @Q1 exists, but the compiled jump goes to @Q0, which does not. Literals such as "\x9c"
  // "5" are split to end the hex escape.
  const std::vector<Case> cases = {
      {"151 pages", pages + "#X\n", "C.chp:151: page mark 151; at most 150 pages fit"},
      {"question 10", "#QM,A,10,1\nx\n@1\n#X\n", "C.chp:1: question number 10"},
      {"question -1", "#QM,A,-1,1\nx\n@1\n#X\n", "C.chp:1: question number -1"},
      {"seven choices", "#QM,A,1,7\n1\n2\n3\n4\n5\n6\n7\n#X\n", "C.chp:1: 7 choices"},
      {"no choices", "#QM,A,1,0\n#X\n", "C.chp:1: 0 choices"},
      {"question twice", "#QM,A,3,1\nx\n@1\n#QM,A,3,1\ny\n@1\n#X\n",
       "C.chp:4: question number 3 is used twice (first at line 1)"},
      {"label twice", "@Q1\n@Q1\n#X\n", "C.chp:2: label @Q1 is used twice (first at line 1)"},
      {"121 characters", "ok\n" + std::string(121, 'x') + "\n#X\n", "C.chp:2: the line has 121 characters"},
      {"the end byte", "a\xea" "b\n#X\n", "C.chp:1: the character 234"},
      {"the hard space byte", "\x9c" "5\n#X\n", "C.chp:1: the character 156"},
      {"answer label missing", "#QM,A,0,2\nx\ny\n@1\n#X\n", "C.chp:1: no label @2 after the choices of question 0"},
      {"answer label only before", "@2\n#QM,A,0,2\nx\ny\n@1\n#X\n", "C.chp:2: no label @2"},
      {"jump back nowhere", "#QM,L,4\n#X\n", "C.chp:1: no label @Q4 in the chapter"},
      {"jump on only backwards", "@C1\n#QM,C,1\n#X\n", "C.chp:2: no label @C1 after this line"},
      {"a compiled chapter", CompileForTest({"x", "#X"}),
       "C.chp: starts with the \"CHP\" signature: the player reads it as a compiled chapter"},
      {"compiled jump without a label", "@Q1\n#QM,A,0,1\nx\n@1\n#QM,L,1\n#X\n",
       "C.chp:5: the compiled form jumps to the label @Q0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string got = CompileError(c.text);
    EXPECT_NE(got.find(c.message), std::string::npos) << got;
  }
}

TEST(Compile, Utf8SourcesAreConvertedAndCheckedLineByLine) {
  // The byte order mark must vanish, and each character becomes one byte of code page 437: é is
  // 82, ╔ is C9 and ═ is CD.
  std::string text = "\xEF\xBB\xBF" "Caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\n#X\n";  // BOM, é, ╔═
  EXPECT_EQ(S(Compile(text, ".", {true})), CompileForTest({"Caf\x82 \xC9\xCD", "#X"}));
  try {
    // The euro sign has no place in code page 437. It stands on the second line to show that the
    // error names the line.
    Compile("ok\n\xE2\x82\xAC euro\n#X\n", ".", {true});
    ADD_FAILURE();
  } catch (const AuthoringError& e) {
    EXPECT_NE(std::string(e.what()).find("C.chp:2: "), std::string::npos) << e.what();
  }
}

// --- decompile ----------------------------------------------------------

std::map<std::string, Bytes> Outputs(const std::vector<OutputFile>& outs) {
  // Keyed by bare file name, so the tests need not know the directory. Two outputs of the same
  // name would fall into one entry.
  std::map<std::string, Bytes> m;
  for (const auto& o : outs) m[o.path.filename().string()] = o.data;
  return m;
}

TEST(Decompile, CompileDecompileCompileIsByteIdentical) {
  TempLesson src;
  src.Write("MAIN.MNU", S(BuildSample(kMenuSource)));
  src.Write("animals.QIZ", S(BuildSample(kQuizSource)));
  src.Write("T1.TST", S(BuildSample(kTestSource)));
  // Mixes what could break a round trip: #X inside a line, one test file named as both T1 and t1,
  // and a box whose text lines look like a menu command and a page mark.
  std::string text = Join({"#EW", "#T Welcome", "Hello |cursor| world", "#MMAIN", "#W", "%", "Press #X here",
                           "#QT,Q,animals", "#QT,T,T1", "@Q0", "Which one?", "#QM,A,0,2", "Red", "Blue", "@1",
                           "red", "#QM,C,0", "@2", "blue", "#QM,L,0", "@C0", "#QT,T,t1", "%",
                           "#BN,10,5,70,12,2,0,1,2", "#M inside box", "%not a mark", "\x88", "last"});
  Bytes first = CompileChapter(B(text), "C.chp", src.Dir()).bytes;

  TempLesson out;
  auto outs = DecompileChapter(first, "C.bin", out.Dir() / "C.chp");
  auto files = Outputs(outs);
  ASSERT_EQ(files.size(), 4u);  // T1 twice is one file
  // The source has no end, so compiling added a blank line and "#X", and both come back as text.
  // The hard space put into "Press #X here" has become a blank again.
  EXPECT_EQ(S(files["C.chp"]), text + "\n#X\n");
  EXPECT_EQ(files["MAIN.MNU"], BuildSample(kMenuSource));
  EXPECT_EQ(files["animals.QIZ"], BuildSample(kQuizSource));
  EXPECT_EQ(files["T1.TST"], BuildSample(kTestSource));
  // The second compile reads the menu, quiz and test files from this directory, so they must be
  // written first.
  WriteOutputs(outs, {}, false);

  Bytes second = CompileChapter(files["C.chp"], "C.chp", out.Dir()).bytes;
  EXPECT_EQ(second, first);
}

TEST(Decompile, BlocksWithoutANameOrWithClashingNamesGetTheirOwnFiles) {
  Bytes quiz = BuildSample(kQuizSource), quiz2 = quiz;
  quiz2[5] = 'X';  // another title
  // Written item by item because compiling could not produce it: the lookup ignores case, so SAME
  // and same would find one file and carry the same block.
  std::string chapter = CompileItemsForTest({std::string("#QT,Q"), RawBytes{S(quiz).substr(4)},
                                             std::string("#QT,Q,SAME"), RawBytes{S(quiz).substr(4)},
                                             std::string("#QT,Q,same"), RawBytes{S(quiz2).substr(4)},
                                             std::string("#X")});
  TempLesson out;
  auto files = Outputs(DecompileChapter(B(chapter), "C.bin", out.Dir() / "C.chp"));
  // "#QT,Q" names the file "Q" in the text form.
  EXPECT_EQ(S(files["C.chp"]), "#QT,Q\n#QT,Q,SAME\n#QT,Q,QUIZ1\n#X\n");
  EXPECT_EQ(files["Q.QIZ"], quiz);
  EXPECT_EQ(files["SAME.QIZ"], quiz);
  // "same" clashes with SAME but holds other bytes, so it gets a new name, and its line in the
  // chapter is changed to match. Equal blocks share a file instead, as T1 and t1 do in the round
  // trip above.
  EXPECT_EQ(files["QUIZ1.QIZ"], quiz2);
}

TEST(Decompile, HardSpacesBecomeBlanks) {
  std::string hs(1, static_cast<char>(HardSpace));
  // Compiling "a b #X" puts the hard space back at its first blank, so turning it into a blank
  // here loses nothing.
  auto files = Outputs(DecompileChapter(B(CompileForTest({"a" + hs + "b #X", "#X"})), "C.bin", "C.chp"));
  EXPECT_EQ(S(files["C.chp"]), "a b #X\n#X\n");
}

TEST(Decompile, MalformedCompiledChaptersAreRefusedWithTheirOffset) {
  using quill::test::BuildCompiled;
  using quill::test::RawHeader;
  std::string good = CompileForTest({"hello", "#X"});
  RawHeader pages;
  pages.pageCount = 151;
  RawHeader q10;
  q10.q = 10;
  RawHeader k7;
  k7.q = 0;
  k7.qOffsets = {0};
  k7.cOffsets = {0};
  k7.answers = {{7, {0, 0, 0, 0, 0, 0, 0}}};
  RawHeader shortHeader;
  shortHeader.pageCount = 3;
  // One entry where three are announced. The entries start at offset 5 and take 4 bytes each, so
  // the second would start at 9, where the data ends.
  shortHeader.pages = {1};
  // Without filling, the data stops right behind the one entry; filler bytes would be read as the
  // missing entries.
  shortHeader.pad = false;
  struct Case {
    std::string what;
    std::string data;
    std::string message;
  };
  Bytes quiz = BuildSample(kQuizSource);
  // Offsets mostly give the start of the item that fails. In "last line without end" the body
  // starts at 1100 and "hello" with its end byte takes 6, so the cut "#X" starts at 1106.
  const std::vector<Case> cases = {
      {"151 pages", BuildCompiled(pages), "offset 4: 151 page-table entries"},
      {"question 10", BuildCompiled(q10), "offset 5: highest question number 10"},
      {"seven answers", BuildCompiled(k7), "offset 15: question 0 has 7 answer offsets"},
      {"header cut short", BuildCompiled(shortHeader), "offset 9: the file ends inside page-table entry 2"},
      {"no body offset", good.substr(0, 600), "offset 600: the file ends before the body"},
      {"last line without end", good.substr(0, good.size() - 1), "offset 1106: the line starting here has no end byte"},
      {"block cut short", CompileItemsForTest({std::string("#QT,Q,A"), RawBytes{S(quiz).substr(4, 100)}}),
       "the file ends inside introduction line 2"},
      {"not a compiled chapter", "hello\n#X\n", "offset 0: not a compiled chapter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      DecompileChapter(B(c.data), "C.bin", "C.chp");
      ADD_FAILURE() << "accepted";
    } catch (const AuthoringError& e) {
      // rfind with position 0 can match at the very start alone, so this checks that the message
      // begins with the file name.
      EXPECT_EQ(std::string(e.what()).rfind("C.bin: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Decompile, BytesATextChapterCannotHoldNeedUtf8) {
  std::string chapter = CompileForTest({"a\x0d" "b", "#X"});
  EXPECT_THROW(DecompileChapter(B(chapter), "C.bin", "C.chp"), AuthoringError);
  auto files = Outputs(DecompileChapter(B(chapter), "C.bin", "C.chp", {true}));
  EXPECT_EQ(S(files["C.chp"]), "a\xE2\x99\xAA" "b\n#X\n");  // ♪
  EXPECT_EQ(S(Compile(S(files["C.chp"]), ".", {true})), chapter);
}

// The toolchain takes a chapter by its first four bytes exactly as the
// player does: only "CHP" and the signatures of the other kinds make it no
// text chapter; any other start with the byte 3 is text, and compiles,
// decompiles and compiles again to the same bytes.
TEST(Compile, ChaptersStartingWithTheByte3FollowThePlayersRule) {
  // The signature check is exact: small letters do not match, and in the "CH" case the fourth byte
  // is already the line end. The literals are split because A, B and C are hex digits and would
  // run on into the escape.
  struct Case {
    std::string first;
    std::string refusal;  // "" when the player plays it as text
  } cases[] = {
      {"\x03" "ABC is text", ""},
      {"\x03" "chp is text too", ""},
      {"\x03" "CH", ""},
      {"\x03" "CHP then", "starts with the \"CHP\" signature: the player reads it as a compiled chapter"},
      {"\x03" "MNU", "starts with the kind signature \"MNU\": the player refuses it as a chapter"},
      {"\x03" "PST", "starts with the kind signature \"PST\": the player refuses it as a chapter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string text = c.first + "\n#X\n";
    const Bytes bytes = B(text);
    // first() must not ask for more bytes than there are, hence the min.
    const ChapterForm form = ChapterFormOf(std::span(bytes).first(std::min<size_t>(bytes.size(), 4)));
    EXPECT_EQ(form == ChapterForm::Text, c.refusal.empty());
    if (!c.refusal.empty()) {
      EXPECT_NE(CompileError(text).find(c.refusal), std::string::npos) << CompileError(text);
      // A refused chapter has no compiled bytes to take through the round trip.
      continue;
    }
    const Bytes first = Compile(text);
    auto files = Outputs(DecompileChapter(first, "C.bin", "C.chp"));
    EXPECT_EQ(S(files["C.chp"]), text);
    EXPECT_EQ(Compile(S(files["C.chp"])), first);
  }

  // The player plays such a chapter as text.
  auto dir = quill::test::MakeLessonDir({{"$yk.chp", "\x03" "ABC hello\r\n#W\r\n#X\r\n"}});
  // The picture is taken while the chapter waits at #W; Enter then lets it run on to its end.
  auto run = quill::test::RunHeadless(dir, "snap page\nEnter\n");
  // ASSERT rather than EXPECT, since the next line takes the first picture.
  ASSERT_EQ(run.Snaps("page").size(), 1u);
  // The byte 3 appears as a heart, which takes three bytes in UTF-8; with the nine of "ABC hello"
  // that makes the 12 compared.
  EXPECT_EQ(quill::test::RowText(run.Snaps("page")[0], 1).substr(0, 12), "\u2665ABC hello");
}

// A compiled chapter whose first line begins with a signature has no text
// form the player would read as text: decompile says so, and --utf8 keeps it.
TEST(Decompile, AFirstLineThatWouldBeASignatureNeedsUtf8) {
  // In the compiled form the file starts with the compiled signature, so a first line like this
  // does no harm there; written as plain text it would become the first four bytes of the file.
  const std::string chapter = CompileForTest({"\x03" "HLP first", "#X"});
  try {
    DecompileChapter(B(chapter), "C.bin", "C.chp");
    ADD_FAILURE() << "accepted";
  } catch (const AuthoringError& e) {
    EXPECT_NE(std::string(e.what()).find("the first line begins with the kind signature \"HLP\""),
              std::string::npos)
        << e.what();
  }
  auto files = Outputs(DecompileChapter(B(chapter), "C.bin", "C.chp", {true}));
  // The UTF-8 form must compile back to the same bytes, signature-like first line included,
  // without being refused as another kind of file.
  EXPECT_EQ(S(Compile(S(files["C.chp"]), ".", {true})), chapter);
}

}  // namespace
}  // namespace quill::authoring::test
