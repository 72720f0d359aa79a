// The JSON lines the headless host writes: exact format, snapshots of the
// presented screen, sounds, bells, commands and the closing events.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "toolkit/cp437.h"

namespace quill {
namespace {

// Checks the JSON lines of HeadlessConsole byte for byte, by driving the console directly and
// reading back what it wrote to a string stream. Host ties the stream and the console together,
// and Lines cuts the captured text into events that a test can index. Times in the events come
// from the console's virtual clock, which Delay moves, so they can be compared exactly. Only the
// tests that call RunCommand start a real process. A screen reaches a snapshot through Present,
// and a scripted snap is written by a later input check.
std::vector<std::string> Lines(const std::ostringstream& out) {
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct Host {
  // Declared before con so that it is built first and destroyed last: the console's options hold a
  // pointer to it.
  std::ostringstream out;
  HeadlessConsole con;
  // With -1 a command has no limit of its own and gets what is left of maxTimeMs, one virtual hour
  // by default.
  explicit Host(const std::string& script = "", int64_t commandTimeoutMs = -1,
                int64_t maxTimeMs = 3600000)
      : con(Options(script, commandTimeoutMs, maxTimeMs)) {}
  // Runs inside the constructor's initialiser list, before con exists, so it may use out but not
  // con.
  HeadlessOptions Options(const std::string& script, int64_t commandTimeoutMs,
                          int64_t maxTimeMs) {
    HeadlessOptions o;
    o.keysText = script;
    o.out = &out;
    o.commandTimeoutMs = commandTimeoutMs;
    o.maxTimeMs = maxTimeMs;
    return o;
  }
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(HeadlessOutput, SnapshotLineIsExact) {
  Host h("wait 1500\nsnap golden \"q\"");
  TextScreen screen;
  screen.Set(1, 1, {'H', 0x1E});
  screen.Set(2, 1, {'i', 0x1E});
  screen.Set(3, 1, {'"', 0x07});
  screen.Set(4, 1, {'\\', 0x07});
  screen.Set(5, 1, {0xC9, 0x4F});  // double top-left corner
  screen.Set(6, 1, {0x01, 0x87});  // smiley, blinking
  screen.Set(7, 1, {0x00, 0x07});  // code 0 shows as a blank
  // The last cell of the screen. Code 0xFF is the no-break space, so the final row must end in
  // U+00A0 and not in a plain blank.
  screen.Set(80, 25, {0xFF, 0x70});
  screen.SetCursor({3, 2, false});
  h.con.Present(screen, screen.Damaged());
  h.con.Delay(1500);
  // The delay only makes the snap due. This input check writes it, and the script holds no key to
  // report.
  EXPECT_FALSE(h.con.KeyWaiting());

  std::string blank = "\"" + std::string(80, ' ') + "\"";
  std::string plain = "\"" + Repeat("07", 80) + "\"";
  // Row 1 is the seven cells set above plus 73 untouched ones, which show as blanks with attribute
  // 07. Then come 23 untouched rows and the last row, 25 in all. Each cell gives two hex digits in
  // attr, so seven cells make 1E1E07074F8707.
  std::string expected =
      "{\"event\":\"snap\",\"t\":1500,\"label\":\"golden \\\"q\\\"\",\"cursor\":[3,2],"
      "\"cursorVisible\":false,\"text\":[\"Hi\\\"\\\\\u2554\u263A " + std::string(73, ' ') + "\"," +
      Repeat(blank + ",", 23) + "\"" + std::string(79, ' ') + "\u00A0\"],\"attr\":[\"1E1E07074F8707" +
      Repeat("07", 73) + "\"," + Repeat(plain + ",", 23) + "\"" + Repeat("07", 79) + "70\"]}";
  auto lines = Lines(h.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], expected);
}

TEST(HeadlessOutput, SnapshotOfEveryCodeReadsBackAndDumpsToTheSameBytes) {
  Host h;
  TextScreen screen;
  for (int i = 0; i < kScreenCells; ++i) {
    // Cell 300 lands at column 61, row 4, with code 44 and attribute 2100 % 256 = 52, or 34 in
    // hex. Since 7 and 256 share no factor, the attributes run through all 256 values just as the
    // codes do.
    screen.Set(i % kScreenCols + 1, i / kScreenCols + 1,
               {static_cast<uint8_t>(i % 256), static_cast<uint8_t>((i * 7) % 256)});
  }
  h.con.Present(screen, screen.Damaged());
  h.con.Snapshot("all \t codes \x01");
  const std::string line = Lines(h.out).at(0);
  // The ordered type keeps the keys as they were written. Plain json would sort them, and the dump
  // could not match the line.
  auto ev = nlohmann::ordered_json::parse(line);
  EXPECT_EQ(ev.dump(), line);
  EXPECT_EQ(ev["label"], "all \t codes \x01");
  for (int row = 1; row <= kScreenRows; ++row) {
    SCOPED_TRACE(row);
    std::string bytes;
    for (int col = 1; col <= kScreenCols; ++col) bytes += static_cast<char>(screen.At(col, row).ch);
    EXPECT_EQ(ev["text"][row - 1].get<std::string>(), Cp437ToUtf8(bytes));
    // Samples columns 1, 14, 27 and so on up to 79. Column 14 starts at hex digit 2 * 13 = 26.
    for (int col = 1; col <= kScreenCols; col += 13) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", screen.At(col, row).attr);
      EXPECT_EQ(ev["attr"][row - 1].get<std::string>().substr(2 * (col - 1), 2), hex) << col;
    }
  }
}

TEST(HeadlessOutput, SoundBellRunAndExitLinesAreExact) {
  Host h;
  h.con.Tone(800);
  h.con.Delay(150);
  h.con.Tone(600);
  h.con.Tone(600);  // no change, nothing heard
  h.con.Delay(100);
  h.con.Tone(0);
  h.con.Tone(0);
  h.con.Bell();
  h.con.CommandSkipped("DIR /W \"x\"");
  // Finish writes two lines, the exit snapshot and then the exit event, which brings the total to
  // seven.
  h.con.Finish(3);
  h.con.Finish(0);  // a second finish writes nothing
  auto lines = Lines(h.out);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], R"({"event":"sound","t":0,"hz":800})");
  EXPECT_EQ(lines[1], R"({"event":"sound","t":150,"hz":600})");
  EXPECT_EQ(lines[2], R"({"event":"sound","t":250,"hz":0})");
  EXPECT_EQ(lines[3], R"({"event":"bell","t":250})");
  EXPECT_EQ(lines[4], R"({"event":"run","t":250,"command":"DIR /W \"x\"","ran":false})");
  // rfind from position 0 is a test for a prefix, which leaves the long text and attr arrays out.
  // No screen was presented, so the cursor is at its starting place.
  EXPECT_EQ(lines[5].rfind(R"({"event":"snap","t":250,"label":"exit","cursor":[1,1],"cursorVisible":true,)", 0), 0u)
      << lines[5];
  EXPECT_EQ(lines[6], R"({"event":"exit","t":250,"code":3})");
}

TEST(HeadlessOutput, ToneStillSoundingIsStoppedAtExit) {
  Host h;
  h.con.Tone(440);
  h.con.Delay(20);
  h.con.Finish(0);
  auto lines = Lines(h.out);
  // Tone on, tone off, exit snapshot, exit event: Finish adds the hz 0 line itself because 440 is
  // still sounding.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], R"({"event":"sound","t":20,"hz":0})");
  EXPECT_NE(lines[2].find(R"("label":"exit")"), std::string::npos);
  EXPECT_EQ(lines[3], R"({"event":"exit","t":20,"code":0})");
}

TEST(HeadlessOutput, SnapshotShowsTheScreenAsPresentedNotAsChangedSince) {
  Host h;
  TextScreen screen;
  screen.Set(1, 1, {'A', 0x1F});
  h.con.Present(screen, screen.Damaged());
  // Changed without a second Present, so the snapshot must still show A in 1F.
  screen.Set(1, 1, {'B', 0x2F});
  h.con.Snapshot("now");
  auto ev = nlohmann::json::parse(Lines(h.out).at(0));
  EXPECT_EQ(ev["text"][0].get<std::string>()[0], 'A');
  EXPECT_EQ(ev["attr"][0].get<std::string>().substr(0, 2), "1F");
  for (int row = 0; row < 25; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(ev["attr"][row].get<std::string>().size(), 160u);
  }
}

TEST(HeadlessOutput, LessonBytesInACommandAreShownAsCodePage437) {
  Host h;
  // 0x82 is e acute in code page 437. The hex escape stops at the dot, which is no hex digit.
  h.con.CommandSkipped("TYPE caf\x82.TXT");
  EXPECT_EQ(Lines(h.out).at(0),
            "{\"event\":\"run\",\"t\":0,\"command\":\"TYPE caf\u00E9.TXT\",\"ran\":false}");
}

TEST(HeadlessOutput, CommandsRunInTheLessonDirectoryAndReportTheirStatus) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quill-headless-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters in place, so pattern is the real path
  // only after this call.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path dir = pattern;
  Host h;
  std::string output;
  h.con.RunCommand("pwd; exit 3", dir.string(), [&](std::string_view s) { output += s; });
  // The command's output goes to the receiver alone; the run event carries just the status.
  EXPECT_EQ(output, std::filesystem::canonical(dir).string() + "\n");
  EXPECT_EQ(Lines(h.out).at(0), R"({"event":"run","t":0,"command":"pwd; exit 3","ran":true,"status":3})");
  std::filesystem::remove_all(dir);
}

// A headless run never waits on a command for ever: it is ended after
// --command-timeout, or else after what is left of --max-time, in real time.
TEST(HeadlessOutput, CommandsAreEndedAtTheirTimeLimit) {
  struct Case {
    const char* name;
    int64_t commandTimeoutMs, maxTimeMs, delayFirst;
  } cases[] = {
      {"--command-timeout", 200, 3600000, 0},
      {"what is left of --max-time", -1, 1300, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host h("", c.commandTimeoutMs, c.maxTimeMs);
    // Moves the virtual clock only. In the second case 1300 - 1000 leaves 300 ms, which the
    // command then gets in real time, so the 200 ms lower bound holds for both cases.
    h.con.Delay(static_cast<int>(c.delayFirst));
    const auto t0 = std::chrono::steady_clock::now();
    h.con.RunCommand("sleep 30", "/", nullptr);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_LT(took, std::chrono::seconds(10));  // far below the command's 30 s on any machine
    const std::string line = Lines(h.out).at(0);
    // 143 is 128 + 15, a shell-style status for a command ended by SIGTERM.
    EXPECT_NE(line.find(R"("ran":true,"status":143,"timedOut":true)"), std::string::npos) << line;
  }
}

TEST(HeadlessOutput, CapabilitiesAndClock) {
  Host h("wait 30\nEnter");
  Capabilities caps = h.con.Caps();
  EXPECT_TRUE(caps.colour);
  EXPECT_EQ(caps.colours, 16);
  EXPECT_TRUE(caps.mouse);
  EXPECT_FALSE(caps.sound);
  EXPECT_EQ(h.con.NowMs(), 0);
  h.con.Delay(-5);
  h.con.Delay(0);
  EXPECT_EQ(h.con.NowMs(), 0);
  h.con.Delay(7);
  // The clock stands at 7 and Enter is due at 30, so the read jumps to 30. The wait runs from the
  // start, not from the read, or this would be 37.
  EXPECT_EQ(h.con.ReadKey(), 13);
  EXPECT_EQ(h.con.NowMs(), 30);
  EXPECT_EQ(h.con.Now(), 30);
}

}  // namespace
}  // namespace quill
