// The code page 437 table against the system's iconv, the PC glyphs of the
// control codes, and the UTF-8 conversions both ways.
#include "toolkit/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace quill {
namespace {

// Runs iconv on the bytes and returns its UTF-8 output.
std::string IconvCp437(const std::string& bytes) {
  char path[] = "/tmp/cp437_test_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  {
    // The stream lives in its own block so that it is flushed and closed before iconv opens the
    // file.
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  close(fd);
  std::string cmd = std::string("iconv -f CP437 -t UTF-8 ") + path;
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  std::remove(path);
  return out;
}

TEST(Cp437, PrintableCodesMatchIconv) {
  std::string all;
  // These are the codes where the table and iconv should agree. Below 32 and at 127 the toolkit
  // shows glyphs where iconv gives control characters; 255 is checked by the next test.
  for (int code = 32; code <= 254; ++code)
    if (code != 127) all += static_cast<char>(code);
  std::string expected = IconvCp437(all);
  // Separates a missing or failing iconv from a wrong table.
  ASSERT_FALSE(expected.empty()) << "iconv gave nothing";
  // One iconv process settles the usual case; the loop below starts one per byte, 222 in all, only
  // to name the wrong codes.
  if (Cp437ToUtf8(all) == expected) return;
  // Find the codes that differ, one iconv run each.
  for (char b : all) {
    std::string byte(1, b);
    // The mask undoes sign extension where char is signed: byte 0xE1 is reported as 225, not -31.
    EXPECT_EQ(Cp437ToUtf8(byte), IconvCp437(byte)) << "code " << (static_cast<int>(b) & 0xFF);
  }
}

TEST(Cp437, ControlCodesShowPcGlyphs) {
  const char32_t low[32] = {
      U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙',
      U'♂', U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§',
      U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};
  for (int code = 0; code < 32; ++code)
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), low[code]) << "code " << code;
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
  EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');
  EXPECT_EQ(Cp437ToUnicode(251), U'√');
}

TEST(Cp437, ReverseIsTheInverseForEveryShownCode) {
  // Code 0 is left out because it shares the blank with code 32, and a reverse lookup can return
  // only one of them.
  for (int code = 1; code <= 255; ++code) {
    std::optional<uint8_t> back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code) << "code " << code;
  }
  // The blank of code 0 comes back as the ordinary blank.
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
}

TEST(Cp437, ReverseRefusesCharactersWithoutACode) {
  // A control character has no code even where its number has a glyph: 0x7F is refused, while U'⌂'
  // leads back to 127.
  for (char32_t c : {U'\0', U'\n', U'\x1B', U'\x7F', U'€', U'\u4E2D', U'\U0001F600'})
    EXPECT_FALSE(UnicodeToCp437(c).has_value()) << "U+" << std::hex << static_cast<uint32_t>(c);
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);  // typed for the sharp-s glyph
}

TEST(Cp437, Utf8RoundTripOfAllShownBytes) {
  std::string all;
  // Bytes 9, 10 and 13 become the glyphs ○, ◙ and ♪ here, not tab and line ends, and must come
  // back from those glyphs.
  for (int code = 1; code <= 255; ++code) all += static_cast<char>(code);
  std::string utf8 = Cp437ToUtf8(all);
  std::optional<std::string> back = Utf8ToCp437(utf8);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Cp437, Utf8ToCp437Cases) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  // Tab, CR and LF pass through unchanged in whole strings, although UnicodeToCp437 refuses a
  // newline on its own. One bad sequence or character without a code makes the whole result empty,
  // not just that character.
  const Case cases[] = {
      {"", std::string()},
      {"Hello", std::string("Hello")},
      {"a\r\nb\tc\n", std::string("a\r\nb\tc\n")},
      {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", std::string("\xDA\xC4\xBF")},  // ┌─┐
      {"caf\xC3\xA9", std::string("caf\x82")},
      {"\xE2\x98\xBA", std::string("\x01")},       // ☺
      {"\xE2\x82\xAC", std::nullopt},              // € has no code
      {"\xC3", std::nullopt},                      // cut short
      {"\xC0\xA0", std::nullopt},                  // overlong blank
      {"\xED\xA0\x80", std::nullopt},              // surrogate
      {"\xFF", std::nullopt},                      // not UTF-8
      {"a\x1B", std::nullopt},                     // Esc is no glyph
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp437(c.in), c.out) << "input bytes: " << testing::PrintToString(c.in);
  }
}

TEST(Cp437, AppendUtf8Lengths) {
  std::string s;
  // One character for each UTF-8 length from 1 to 4 bytes, so the result is 10 bytes long.
  AppendUtf8(s, U'A');
  AppendUtf8(s, U'é');
  AppendUtf8(s, U'█');
  AppendUtf8(s, U'\U0001F600');
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x96\x88\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace quill
