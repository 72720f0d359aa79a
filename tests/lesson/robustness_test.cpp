// Chapters of random script lines, in both forms, through the whole player:
// every run ends (at the end of the lesson, at the end of the keys or at the
// time limit), nothing crashes, and the cursor stays on the screen. Host
// commands are never run here.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/menu_file.h"
#include "files/screen_library.h"
#include "hosts/headless/headless_host.h"
#include "lesson/lesson.h"
#include "lesson/lesson_support.h"
#include "state/state.h"
#include "support/chapter_writer.h"
#include "toolkit/toolkit.h"

namespace quill::test {
namespace {

// Lines made mostly of the characters the dispatcher and the renderer treat
// specially, and of the command families.
std::vector<std::string> RandomChapter(std::mt19937& rng) {
  static const std::string kAlphabet = "~|#{%,R0123456789 abcXZIFNHKkSsBbGgCcWwYy-.;\x88\x9C";
  static const std::string kFamilies = "ABCDEGHMNQRSTUWx";
  std::uniform_int_distribution<int> lineCount(1, 40), length(0, 40), pick(0, 99);
  std::vector<std::string> lines;
  const int n = lineCount(rng);
  for (int i = 0; i < n; ++i) {
    std::string line;
    if (pick(rng) < 40) {
      line = "#";
      line += kFamilies[static_cast<size_t>(pick(rng)) % kFamilies.size()];
    }
    const int len = length(rng);
    for (int j = 0; j < len; ++j) {
      if (pick(rng) < 10) {
        line += static_cast<char>(pick(rng) * 255 / 99);  // any byte at all
      } else {
        line += kAlphabet[static_cast<size_t>(pick(rng)) % kAlphabet.size()];
      }
    }
    // Line ends inside a text line would split it; the compiled end byte too.
    for (char& c : line)
      if (c == '\n' || c == '\r' || c == '\x1A' || static_cast<uint8_t>(c) == LineEndByte) c = ' ';
    lines.push_back(line);
  }
  return lines;
}

int Play(const std::filesystem::path& dir, const std::string& keys) {
  std::ostringstream out;
  HeadlessOptions options;
  options.keysText = keys;
  options.out = &out;
  options.maxTimeMs = 20 * 60 * 1000;
  HeadlessConsole console(options);
  int code = 0;
  {
    Toolkit tk(console);
    LessonState s(tk, dir);
    s.commands = CommandConsent::None;
    try {
      code = PlayLesson(s);
    } catch (const HeadlessStop& stop) {
      code = stop.code;
    } catch (const RuntimeError& e) {
      code = e.code();
    }
    EXPECT_TRUE(TextScreen::InBounds(tk.CursorColumn(), tk.CursorRow()));
  }
  console.Finish(code);
  return code;
}

TEST(Robustness, RandomChaptersAlwaysEnd) {
  std::mt19937 rng(20261220);
  const std::string keys = "Enter\nRight\nEnter\nSpace\nEsc\nclick left\nclick right\nEnter\nLeft\nEnter\n";
  for (int round = 0; round < 150; ++round) {
    const auto lines = RandomChapter(rng);
    std::string listing;
    for (const auto& l : lines) listing += "  [" + l + "]\n";
    SCOPED_TRACE("round " + std::to_string(round) + ":\n" + listing);

    const int text = Play(MakeLessonDir({{"$yk.chp", TextChapter(lines)}}), keys);
    EXPECT_TRUE(text == 0 || text == 124) << text;

    // Compiled, the chapter has no end but its "#X" lines: reading past its
    // body is the run-time error 100.
    const int compiled = Play(MakeLessonDir({{"$yk.bin", CompileForTest(lines)}}), keys);
    EXPECT_TRUE(compiled == 0 || compiled == 124 || compiled == 100) << compiled;
  }
}

// Damaged menus and screen libraries (bytes changed, files cut short) under
// a chapter that loads the menu and shows a screen: every run ends, as the
// lesson's end, the end of the keys or run-time error 100.
TEST(Robustness, DamagedMenusAndLibrariesAlwaysEnd) {
  std::mt19937 rng(20261221);
  MenuData menu;
  menu.title = "Menu";
  menu.items = {{"One", "CH1"}, {"Two", "CH2"}};
  ScreenLibraryData lib{{{"ONE", Bytes(kScreenUnit, 0x41)}, {"TWO", Bytes(kScreenUnit, 0x17)}}};
  const Bytes goodMenu = MenuFileBytes(menu), goodLib = ScreenLibraryBytes(lib);
  auto damage = [&](Bytes b) {
    std::uniform_int_distribution<size_t> at(4, b.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), flips(0, 6), cut(0, 2);
    for (int i = flips(rng); i > 0; --i) b[at(rng)] = static_cast<uint8_t>(byte(rng));
    if (cut(rng) == 0) b.resize(at(rng));
    return std::string(b.begin(), b.end());
  };
  const std::string keys = "Enter\nDown\nEnter\nEnter\nEsc\nEnter\n";
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string m = damage(goodMenu), l = damage(goodLib);
    const std::map<std::string, std::string> others = {
        {"MAIN.MNU", m}, {"SCREENS.SCR", l}, {"CH1.chp", "#GT,TWO\n#W\n#X\n"}, {"CH2.chp", "#X\n"}};
    auto text = others;
    text["$yk.chp"] = "#MMAIN\n#GT,ONE\n#W\n#X\n";
    const int a = Play(MakeLessonDir(text), keys);
    EXPECT_TRUE(a == 0 || a == 124 || a == 100) << a;
    auto compiled = others;
    compiled["$yk.bin"] = CompileItemsForTest({"#M", RawBytes{m.substr(std::min<size_t>(4, m.size()))}, "#GT,ONE",
                                               "#W", "#X"});
    const int b = Play(MakeLessonDir(compiled), keys);
    EXPECT_TRUE(b == 0 || b == 124 || b == 100) << b;
  }
}

}  // namespace
}  // namespace quill::test
