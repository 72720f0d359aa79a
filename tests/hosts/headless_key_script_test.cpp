// The key script parser: every item kind, and the errors with their lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/key_script.h"

namespace quill {
namespace {

using Kind = ScriptItem::Kind;

// Keeps the codes of Key items in script order and drops the other kinds, so a test that compares
// only this list would not notice a stray Snap or End item.
std::vector<int> Codes(const std::vector<ScriptItem>& items) {
  std::vector<int> out;
  for (const auto& i : items) {
    if (i.kind == Kind::Key) out.push_back(i.code);
  }
  return out;
}

// One script line with the codes it must give, in order. A "type" line gives one code per
// character, so "type ab" expects {97, 98}.
struct KeyCase {
  std::string line;
  std::vector<int> codes;
};

// A typed é and the mouse moving left are both 130, a typed ╔ and PgUp both
// 201: the item says where the KeyCode came from.
TEST(HeadlessKeyScript, ItemsTellTypedCharactersFromKeysAndTheMouse) {
  using S = InputSource;
  // Where a KeyCode can arise in more than one way, the source cannot be worked out from the
  // number: "code 130" counts as Character although "mouse left" gives 130 too. Enter and
  // Backspace are named like keys but also count as Character.
  const std::vector<std::pair<std::string, S>> cases = {
      {"type \xC3\xA9", S::Character}, {"mouse left", S::Mouse},
      {"type \xE2\x95\x94", S::Character}, {"PgUp", S::Key},
      {"Enter", S::Character},         {"Backspace", S::Character},
      {"F1", S::Key},                  {"click left", S::Mouse},
      {"click right", S::Mouse},       {"code 130", S::Character},
  };
  for (const auto& [line, source] : cases) {
    SCOPED_TRACE("line: \"" + line + "\"");
    std::vector<ScriptItem> items = ParseKeyScript(line);
    // Fatal on purpose: with an empty list, items[0] below would read out of range. It also shows
    // that the two UTF-8 bytes of é make one item, not two.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].source, source);
  }
}

TEST(HeadlessKeyScript, EachKeyItemGivesItsKeyCodes) {
  // Key names ignore case and outer blanks, as "  PGDN  " shows. The function keys run upwards
  // from F1 at 187, so F5 is 187 + 4 = 191. In "type #1" the # is text, not the start of a
  // comment.
  const std::vector<KeyCase> cases = {
      {"Enter", {13}},        {"Esc", {27}},          {"Space", {32}},
      {"Tab", {9}},           {"Backspace", {8}},     {"Up", {200}},
      {"Down", {208}},        {"Left", {203}},        {"Right", {205}},
      {"Home", {199}},        {"End", {207}},         {"PgUp", {201}},
      {"PgDn", {209}},        {"Ins", {210}},         {"Del", {211}},
      {"F1", {187}},          {"F5", {191}},          {"F10", {196}},
      {"enter", {13}},        {"  PGDN  ", {209}},    {"code 0", {0}},
      {"code 255", {255}},    {"code  65", {65}},     {"mouse up", {128}},
      {"mouse down", {129}},  {"mouse left", {130}},  {"mouse right", {131}},
      {"click right", {132}}, {"click left", {133}},  {"type ab", {97, 98}},
      // Everything after "type " counts, inner and outer blanks too.
      {"type  a b ", {32, 97, 32, 98, 32}},
      {"type #1", {35, 49}},
      {"type \"\\", {34, 92}},
      // Code page 437 glyphs typed as Unicode.
      {"type \xC3\xA9\xC3\xA7", {0x82, 0x87}},          // é ç
      {"type \xE2\x95\x94\xE2\x95\x90", {0xC9, 0xCD}},  // ╔═
      {"type \xE2\x98\xBA", {0x01}},                    // ☺
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("line: \"" + c.line + "\"");
    std::vector<ScriptItem> items;
    // The list is declared outside the macro so that it can be used after it. A throw here ends
    // the whole test, so the cases after it are not run.
    ASSERT_NO_THROW(items = ParseKeyScript(c.line));
    EXPECT_EQ(Codes(items), c.codes);
    for (const auto& i : items) {
      EXPECT_FALSE(i.timed);
      EXPECT_EQ(i.line, 1);
      // Of the codes in this table, only 132, from "click right", may set the flag; "click left"
      // gives 133 and leaves it off.
      EXPECT_EQ(i.rightClick, i.code == 132);
    }
  }
}

TEST(HeadlessKeyScript, WaitsTimeTheNextItemOnlyAndAddUp) {
  auto items = ParseKeyScript(
      "# a comment\n"
      "\n"
      "wait 100\n"
      "wait 250\n"
      "type xy\n"
      "   # indented comment\n"
      "snap  after typing \n"
      "wait 0\r\n"
      "snap\r\n"
      "Enter\n"
      "wait 40\n");
  // x, y, the two snaps, Enter and an End item.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].kind, Kind::Key);
  EXPECT_EQ(items[0].code, 'x');
  EXPECT_TRUE(items[0].timed);
  // The two waits add up, 100 + 250 = 350, and go to x alone; y comes from the same line but
  // follows at once.
  EXPECT_EQ(items[0].waitMs, 350);
  EXPECT_EQ(items[0].line, 5);
  EXPECT_EQ(items[1].code, 'y');
  EXPECT_FALSE(items[1].timed);
  EXPECT_EQ(items[2].kind, Kind::Snap);
  EXPECT_EQ(items[2].label, "after typing");
  EXPECT_FALSE(items[2].timed);
  EXPECT_EQ(items[3].kind, Kind::Snap);
  EXPECT_EQ(items[3].label, "");
  EXPECT_TRUE(items[3].timed);  // wait 0 still makes it timed
  EXPECT_EQ(items[3].waitMs, 0);
  EXPECT_EQ(items[4].code, 13);
  EXPECT_FALSE(items[4].timed);
  // A trailing wait holds the end of the script back.
  EXPECT_EQ(items[5].kind, Kind::End);
  EXPECT_TRUE(items[5].timed);
  EXPECT_EQ(items[5].waitMs, 40);
  // The End item takes the line of the wait that caused it.
  EXPECT_EQ(items[5].line, 11);
}

TEST(HeadlessKeyScript, EmptyScriptsAndByteOrderMark) {
  // With no wait left over there is no End item either, so a script without items gives an empty
  // list.
  EXPECT_TRUE(ParseKeyScript("").empty());
  EXPECT_TRUE(ParseKeyScript("\n\n# only comments\n  \n").empty());
  EXPECT_EQ(Codes(ParseKeyScript("\xEF\xBB\xBFTab\n")), std::vector<int>{9});
}

struct ErrorCase {
  std::string script;
  std::string message;  // expected part of the message
};

TEST(HeadlessKeyScript, BadLinesAreReportedWithTheirLineNumber) {
  // The euro case splits its string literal before the 5, because a hex escape would otherwise
  // take that digit in as well. Bad UTF-8 is an error even inside a comment, and a number too
  // large to hold is refused rather than wrapped.
  const std::vector<ErrorCase> cases = {
      {"Enter\nEntr\n", "line 2: \"Entr\" is not a key name"},
      {"Enter now", "line 1: \"Enter now\" is not"},
      {"F11", "line 1:"},
      {"\n\ncode 256", "line 3: \"code\" needs a KeyCode from 0 to 255"},
      {"code -1", "line 1: \"code\" needs"},
      {"code", "line 1: \"code\" needs"},
      {"code 1x", "line 1: \"code\" needs"},
      {"wait", "line 1: \"wait\" needs a whole number"},
      {"wait -5", "line 1: \"wait\" needs"},
      {"wait 1.5", "line 1: \"wait\" needs"},
      {"wait 99999999999999999999", "line 1: \"wait\" needs"},
      {"mouse", "line 1: \"mouse\" needs up, down, left or right"},
      {"mouse sideways", "line 1: \"mouse\" needs"},
      {"click middle", "line 1: \"click\" needs left or right"},
      {"type", "line 1: \"type\" needs the text"},
      {"type ", "line 1: \"type\" needs the text"},
      {"Enter\ntype price \xE2\x82\xAC""5", "line 2: the character U+20AC \"\xE2\x82\xAC\" has no code page 437 code"},
      {"type \xF0\x9F\x98\x80", "line 1: the character U+1F600"},
      {"type a\x01", "line 1: the character U+0001 has no code page 437 code"},
      {"Enter\r\n\xFF\xFE", "line 2: not valid UTF-8"},
      {"# caf\xE9\n", "line 1: not valid UTF-8"},
      {"type \xC0\xAF", "line 1: not valid UTF-8"},  // overlong
      {"choose", "line 1: \"choose\" needs a key"},
      {"choose wait 5", "line 1: \"choose\" needs a key, a mouse item, a click or a snap, not \"wait\""},
      {"choose choose Enter", "line 1: \"choose\" needs"},
      {"choose Entr", "line 1: \"Entr\" is not a key name"},
      {"seed", "line 1: \"seed\" needs a whole number"},
      {"seed -3", "line 1: \"seed\" needs"},
      {"seed 1\nseed 2", "line 2: a second \"seed\" line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script: \"" + c.script + "\"");
    // Caught by hand because the message text is checked too. A script that parses without error
    // is recorded as a failure, and the loop goes on to the next case.
    try {
      ParseKeyScript(c.script);
      ADD_FAILURE() << "no error";
    } catch (const KeyScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // Searching backwards from position 0 can match only at the very start, so this tests for a
      // prefix.
      EXPECT_EQ(std::string(e.what()).rfind("key script line ", 0), 0u) << e.what();
    }
  }
}

TEST(HeadlessKeyScript, MissingFileIsAClearError) {
  // A file that cannot be opened raises the same exception type as a bad line, with the path in
  // quotes.
  try {
    LoadKeyScript("/nonexistent/keys.txt");
    ADD_FAILURE() << "no error";
  } catch (const KeyScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("\"/nonexistent/keys.txt\""), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

TEST(HeadlessKeyScript, ChooseMarksItsKeysAndSnapsAndSeedIsKeptApart) {
  std::optional<uint64_t> seed;
  // "seed" and "wait" add no items of their own, while "choose type ab" adds two, both marked.
  // That makes Enter, the click, the snap, a, b and Up.
  const std::vector<ScriptItem> items =
      ParseKeyScript("seed 12345\nchoose Enter\nwait 40\nchoose click left\nchoose snap the bar\nchoose type ab\nUp\n", &seed);
  EXPECT_EQ(seed, std::optional<uint64_t>(12345));
  ASSERT_EQ(items.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(items[i].atChoice) << i;
  // The mark holds for its own line only and does not carry over to Up.
  EXPECT_FALSE(items[5].atChoice);
  EXPECT_EQ(items[0].code, 13);
  EXPECT_EQ(items[1].code, 133);
  EXPECT_EQ(items[1].source, InputSource::Mouse);
  EXPECT_TRUE(items[1].timed);
  // A wait before a "choose" line is kept with the marked item, so an item can be both timed and
  // at a choice.
  EXPECT_EQ(items[1].waitMs, 40);
  EXPECT_EQ(items[2].kind, ScriptItem::Kind::Snap);
  EXPECT_EQ(items[2].label, "the bar");
  EXPECT_EQ(items[3].code, 'a');
  EXPECT_EQ(items[4].code, 'b');
  // Without a "seed" line the optional stays empty, which keeps "no seed given" apart from a seed
  // of 0.
  std::optional<uint64_t> none;
  ParseKeyScript("Enter\n", &none);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace quill
