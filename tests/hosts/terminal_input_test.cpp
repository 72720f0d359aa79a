// The terminal's byte stream to KeyCodes, fed straight into the decoder.
#include "hosts/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/escaped.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

using test::Escaped;

std::vector<int> Codes(InputDecoder& d, bool mouseToo = true) {
  std::vector<int> v;
  for (const DecodedInput& in : d.Out()) {
    if (!in.IsMouse() || mouseToo) v.push_back(in.code);
  }
  d.Out().clear();
  return v;
}

TEST(TerminalInput, KeysAndSequences) {
  struct Case {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"a", {'a'}},
      {"Zz 9~", {'Z', 'z', ' ', '9', '~'}},
      {"\r", {key::Enter}},
      {"\n", {key::Enter}},
      {"\t", {key::Tab}},
      {"\x7f", {key::Backspace}},
      {"\b", {key::Backspace}},
      {"\x01", {1}},  // other control keys keep their code
      {std::string(1, '\0'), {}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {key::Up, key::Down, key::Right, key::Left}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {key::Up, key::Down, key::Right, key::Left}},
      {"\x1b[1;5C\x1b[1;2A", {key::Right, key::Up}},  // modifiers are ignored
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {key::Home, key::End, key::Home, key::End}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {key::Home, key::End, key::Home, key::End}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key::Ins, key::Del, key::PgUp, key::PgDn}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {187, 188, 189, 190}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {187, 188, 189, 190, 191}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {192, 193, 194, 195, 196}},
      {"\x1b[[A\x1b[[E", {187, 191}},
      {"\x1b[Z", {143}},                 // Shift-Tab
      {"\x1b[99~\x1b[200~x", {'x'}},     // unknown sequences are dropped
      {"\x1bOM", {key::Enter}},
      {"\x1b" "x", {key::Esc, 'x'}},   // Alt-x or Esc then x: nothing lost
      {"\x1b\x1b[A", {key::Esc, key::Up}},
      {"\xc3\xa9\xc3\xbc", {130, 129}},  // é ü
      {"\xe2\x96\x91\xe2\x95\x94", {176, 201}},  // ░ ╔
      {"\xc2\xbd", {171}},               // ½
      {"\xe2\x82\xac!", {'!'}},          // € has no code: ignored
      {"\xff\xc3(a", {'(', 'a'}},        // broken UTF-8 is skipped
      {"\xf0\x9f\x98\x80x", {'x'}},      // a character beyond the table
      {"\x1b[" + std::string(40, '1'), {}}, // runaway sequence: dropped, not held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.bytes));
    InputDecoder d(true);
    d.Feed(c.bytes);
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ(Codes(d), c.codes);
  }
}

TEST(TerminalInput, SequenceSplitAcrossReadsIsHeldBack) {
  struct Case {
    std::string first, second;
    std::vector<int> codes;
  } cases[] = {
      {"\x1b", "[A", {key::Up}},
      {"\x1b[", "15~", {191}},
      {"\x1b[<0;1", "0;5M", {key::LeftButton}},
      {"\xc3", "\xa9", {130}},
      {"\xe2\x95", "\x94", {201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.first) + " | " + Escaped(c.second));
    InputDecoder d(true);
    d.Feed(c.first);
    EXPECT_TRUE(d.Pending());
    EXPECT_TRUE(Codes(d).empty());
    d.Feed(c.second);
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ(Codes(d), c.codes);
  }
}

TEST(TerminalInput, LoneEscIsTheEscKeyOnceNothingMoreComes) {
  struct Case {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\x1b", {key::Esc}},
      {"\x1b[", {key::Esc, '['}},
      {"\x1bO", {key::Esc, 'O'}},
      {"x\xc3", {'x'}},  // a character cut off for good is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.bytes));
    InputDecoder d(true);
    d.Feed(c.bytes);
    d.Feed({}, true);
    // What the final pass gave back as plain bytes is decoded in turn.
    EXPECT_EQ(Codes(d), c.codes);
    EXPECT_FALSE(d.Pending());
  }
}

TEST(TerminalInput, MouseReports) {
  InputDecoder d(true);
  // The first report only sets the position; movements go by their main
  // direction, one KeyCode per report.
  d.Feed("\x1b[<35;10;5M");
  EXPECT_TRUE(Codes(d).empty());
  struct Step {
    std::string bytes;
    std::vector<int> codes;
  } steps[] = {
      {"\x1b[<35;11;5M", {key::MouseRight}},
      {"\x1b[<35;11;3M", {key::MouseUp}},
      {"\x1b[<35;9;4M", {key::MouseLeft}},
      {"\x1b[<35;10;9M", {key::MouseDown}},
      {"\x1b[<35;10;9M", {}},                  // same cell
      {"\x1b[<0;10;9M\x1b[<0;10;9m", {key::LeftButton}},
      {"\x1b[<2;10;9M\x1b[<2;10;9m", {key::RightButton}},
      {"\x1b[<1;10;9M", {}},                   // middle button
      {"\x1b[<64;10;9M\x1b[<65;10;9M", {}},   // wheel
      {"\x1b[<32;12;9M", {key::MouseRight}},   // drag with the left button held
      {"\x1b[<16;12;9M", {key::LeftButton}},   // Ctrl-click is still a click
      // X10 encoding, for terminals without SGR reports.
      {std::string("\x1b[M") + char(32 + 0) + char(32 + 12) + char(32 + 9), {key::LeftButton}},
      {std::string("\x1b[M") + char(32 + 35) + char(32 + 12) + char(32 + 8), {key::MouseUp}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(Escaped(s.bytes));
    d.Feed(s.bytes);
    std::vector<int> got;
    for (const DecodedInput& in : d.Out()) {
      EXPECT_TRUE(in.IsMouse());
      got.push_back(in.code);
    }
    d.Out().clear();
    EXPECT_EQ(got, s.codes);
  }
}

// The same KeyCode from three sources: a typed é and the mouse moving left
// are both 130, a typed ╚ and the Up key both 200. Line input tells them
// apart by the source.
TEST(TerminalInput, TypedCharactersExtendedKeysAndTheMouseAreToldApart) {
  InputDecoder d(true);
  d.Feed("\x1b[<35;10;5M");  // sets the mouse position
  d.Feed("\xc3\xa9\x1b[<35;9;5M\xe2\x95\x9a\x1b[A\r");
  std::vector<InputEvent> want = {{130, InputSource::Character},
                                  {key::MouseLeft, InputSource::Mouse},
                                  {200, InputSource::Character},
                                  {key::Up, InputSource::Key},
                                  {key::Enter, InputSource::Character}};
  EXPECT_EQ(d.Out(), want);
}

TEST(TerminalInput, CtrlCAndCtrlZAreControlsNotKeys) {
  InputDecoder d(true);
  d.Feed("a\x1a" "b");
  EXPECT_EQ(d.TakeControl(), InputDecoder::Control::Suspend);
  EXPECT_EQ(Codes(d), (std::vector<int>{'a', 'b'}));
  d.Feed("c\x03" "d");
  EXPECT_EQ(d.TakeControl(), InputDecoder::Control::Interrupt);
  EXPECT_EQ(d.TakeControl(), InputDecoder::Control::None);
}

TEST(TerminalInput, SingleByteLocaleBytesAreNotTakenForUtf8) {
  InputDecoder d(false);
  d.Feed("\xc3\xa9x");  // under the C locale these bytes are no characters
  EXPECT_EQ(Codes(d), (std::vector<int>{'x'}));
  EXPECT_FALSE(d.Pending());
}

}  // namespace
}  // namespace quill
