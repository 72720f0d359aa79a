// Case, numbers and file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "toolkit/text.h"

namespace quill {
namespace {

// Letters change case; everything else passes through. The bytes \x82 and \xE9 lie above ASCII and
// must stay as they are, and @, [, z and { sit at the edges of the letter ranges, where an
// off-by-one would show.
TEST(TextTest, CaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(ToUpperText("It is paris, \x82t\xE9! z{"), "IT IS PARIS, \x82T\xE9! Z{");
  EXPECT_EQ(ToLowerText("It Is PARIS @[\x90"), "it is paris @[\x90");
  EXPECT_EQ(ToUpperText(""), "");
}

// Leading blanks, a tab and one sign are accepted, but a single stray character after the digits,
// even a blank, turns the whole result into 0. A number out of range also gives 0 and is not
// clamped: "32768" is 0 as an int and 32768 as a long.
TEST(TextTest, ParseIntAndLong) {
  struct Case {
    const char* text;
    int16_t i;
    int32_t l;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"42", 42, 42},
      {"  42", 42, 42},
      {"\t7", 7, 7},
      {"-17", -17, -17},
      {"+5", 5, 5},
      {"", 0, 0},
      {"   ", 0, 0},
      {"-", 0, 0},
      {"12a", 0, 0},
      {"12 ", 0, 0},
      {"1 2", 0, 0},
      {"- 3", 0, 0},
      {"3.0", 0, 0},
      {"0x10", 0, 0},
      {"32767", 32767, 32767},
      {"-32768", -32768, -32768},
      {"32768", 0, 32768},
      {"-32769", 0, -32769},
      {"2147483647", 0, 2147483647},
      {"-2147483648", 0, INT32_MIN},
      {"2147483648", 0, 0},
      {"99999999999999999999999999", 0, 0},
      {"000123", 123, 123},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInt(c.text), c.i) << '"' << c.text << '"';
    EXPECT_EQ(ParseLong(c.text), c.l) << '"' << c.text << '"';
  }
}

// Digits on one side of the point are enough, so ".5" and "5." parse while "." gives 0. The forms
// strtod would take beyond plain decimals (inf, nan, hex) give 0, and so does 1e999, which
// overflows a double.
TEST(TextTest, ParseReal) {
  struct Case {
    const char* text;
    double v;
  };
  const Case cases[] = {
      {"3.25", 3.25}, {" 3.25", 3.25}, {".5", 0.5},   {"-.5", -0.5},  {"5.", 5},
      {"-5.", -5},    {"1e3", 1000},   {"2.5E-1", 0.25}, {"+1.5", 1.5}, {"", 0},
      {".", 0},       {"-", 0},        {"abc", 0},    {"1.2.3", 0},   {"1,5", 0},
      {"inf", 0},     {"nan", 0},      {"1e999", 0},  {"0x1p3", 0},   {"3 ", 0},
      {"e5", 0},      {"--1", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseReal(c.text), c.v) << '"' << c.text << '"';
}

// Halves round away from zero: 2.5 gives "3", where printf's usual half-to-even would give "2". A
// result that rounds to zero loses its minus sign, and negative decimals count as 0.
TEST(TextTest, FormatRealRoundsWithoutLeadingBlanks) {
  struct Case {
    double v;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {62.5, 0, "63"},     {2.5, 0, "3"},     {-2.5, 0, "-3"},     {3.14159, 2, "3.14"},
      {0.125, 2, "0.13"},  {7, 1, "7.0"},     {100, 0, "100"},     {-0.001, 2, "0.00"},
      {0, 0, "0"},         {1.0 / 3, 4, "0.3333"}, {5, -2, "5"},   {1e20, 0, "100000000000000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatReal(c.v, c.decimals), c.text) << c.v << " to " << c.decimals;
}

TEST(TextTest, OneLineJoinsLinesWithSemicolons) {
  EXPECT_EQ(OneLine("--volume: 200 not in range\nRun with --help for more information.\n"),
            "--volume: 200 not in range; Run with --help for more information.");
  // Each line is trimmed at both ends, the \r included, and empty lines are dropped before
  // joining; the double blank inside "a  b" stays.
  EXPECT_EQ(OneLine("  a  b \r\n\n c\t"), "a  b; c");
  EXPECT_EQ(OneLine("one line"), "one line");
  EXPECT_EQ(OneLine("\n\n"), "");
}

// The name starts after the last slash, backslash or colon, ends before its last dot and is cut to
// eight characters, so "VERYLONGNAME.TXT" gives "VERYLONG".
TEST(TextTest, FileBaseName) {
  struct Case {
    const char* path;
    const char* base;
  };
  const Case cases[] = {
      {"LESSON.CHP", "LESSON"},     {"C:\\TUTOR\\INTRO.BIN", "INTRO"},
      {"C:INTRO.BIN", "INTRO"},     {"dir/sub/chapter2.chp", "chapter2"},
      {"A:\\x/y\\NAME", "NAME"},    {"VERYLONGNAME.TXT", "VERYLONG"},
      {"noext", "noext"},           {"", ""},
      {"dir/", ""},                 {".hidden", ""},
      {"a.b.c", "a.b"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileBaseName(c.path), c.base) << '"' << c.path << '"';
}

TEST(TextTest, FileExistsOnlyForRegularFiles) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("quill_text_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "present.chp";
  // The temporary stream closes at the end of this statement, so the file is written before the
  // checks.
  std::ofstream(file) << "x";
  EXPECT_TRUE(FileExists(file.string()));
  EXPECT_FALSE(FileExists((dir / "absent.chp").string()));
  EXPECT_FALSE(FileExists(dir.string())) << "a directory is not a lesson file";
  EXPECT_FALSE(FileExists(""));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quill
