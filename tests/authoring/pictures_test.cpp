// quillmark render and screen, end to end: a lesson played headless by the
// player, its snapshots turned into pictures and library screens, and those
// read back (the PNG decoded, the HTML's spans, the ANSI shown by tmux, the
// library screen shown by the player again).
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/authoring_support.h"
#include "authoring/screen_text.h"
#include "support/chapter_writer.h"
#include "support/headless_run.h"
#include "support/run_program.h"
#include "support/tmux_session.h"
#include "toolkit/cell_font.h"
#include "toolkit/cp437.h"
#include "toolkit/palette.h"

namespace quill::authoring::test {
namespace {

namespace fs = std::filesystem;
using quill::test::ReadFileText;
using quill::test::RunShellCommand;
using quill::test::ShellQuote;
using quill::test::TempLesson;

// A page of many colours: red, cyan and bright white on blue, a blinking
// word, single and double line corners (whose eighth column reaches into
// the ninth), characters HTML must escape, black on cyan.
const char* const kColourPage =
    "#EW\n"
    "~RRed~N, normal, ~W~Ibright white~N ~Fblink~F \xda\xc4\xbf \xc9\xcd\xbb <&> \"q\"\n"
    "~c~Zblack on cyan \x01\x03\n"
    "#W\n"
    "#X\n";

struct Cells {
  std::vector<uint8_t> ch, attr;  // 2000 each
};

Cells CellsOfSnap(const nlohmann::json& snap) {
  Cells c;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = quill::test::RowText(snap, row);
    size_t at = 0;
    for (int col = 1; col <= 80; ++col) {
      c.ch.push_back(*UnicodeToCp437(*DecodeUtf8(text, at)));
      c.attr.push_back(static_cast<uint8_t>(quill::test::CellAttr(snap, col, row)));
    }
  }
  return c;
}

std::vector<nlohmann::json> SnapsOf(const fs::path& run) {
  std::vector<nlohmann::json> snaps;
  std::istringstream in(ReadFileText(run));
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    if (j["event"] == "snap") snaps.push_back(j);
  }
  return snaps;
}

// A lesson in d/lesson played with `keys`; its run in d/run.jsonl.
fs::path PlayToRun(const TempLesson& d, const std::map<std::string, std::string>& files, const std::string& keys) {
  fs::create_directories(d.Dir() / "lesson");
  for (const auto& [name, bytes] : files) d.Write("lesson/" + name, bytes);
  d.Write("keys.txt", keys);
  const auto r = RunShellCommand("cd " + ShellQuote(d.Dir().string()) + " && " + ShellQuote(QUILLPLAY_BIN) +
                                 " --headless --keys keys.txt --out run.jsonl lesson");
  EXPECT_EQ(r.status, 124) << r.err;
  return d.Dir() / "run.jsonl";
}

TEST(Render, PngHoldsEveryCellInTheFontAndPalette) {
  TempLesson d;
  PlayToRun(d, {{"$yk.chp", kColourPage}}, "snap page\n");
  auto r = RunQuillmark("render run.jsonl --label page -o page.png", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wrote page.png\n");
  const Cells want = CellsOfSnap(SnapsOf(d.Dir() / "run.jsonl")[0]);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (d.Dir() / "page.png").c_str())) << image.message;
  ASSERT_EQ(image.width, 720u);
  ASSERT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;

  const CellFont font = LoadCellFont(kDefaultFontPath);
  int blinking = 0, extended = 0, wrong = 0;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const uint8_t ch = want.ch[row * 80 + col], attr = want.attr[row * 80 + col];
      blinking += (attr & 0x80) != 0;
      extended += ch >= 192 && ch <= 223;
      // Blinking characters are drawn steady: ink shown, background 0-7.
      const uint32_t fg = kTextPalette[attr & 15], bg = kTextPalette[(attr >> 4) & 7];
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
          const bool ink = x < 8 ? font.Pixel(ch, x, y) : (ch >= 192 && ch <= 223 && font.Pixel(ch, 7, y));
          const size_t at = 3 * (static_cast<size_t>(row * 16 + y) * 720 + col * 9 + x);
          const uint32_t got = uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
          if (got != (ink ? fg : bg) && wrong++ < 5)
            ADD_FAILURE() << "cell " << col + 1 << "," << row + 1 << " pixel " << x << "," << y;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(blinking, 0);  // the fixture shows what it means to
  EXPECT_GT(extended, 0);
}

// The HTML's pre block, its spans read back into cells.
Cells CellsOfHtml(const std::string& html, std::string* problem) {
  Cells c;
  const size_t start = html.find("<pre class=\"screen\">");
  const size_t end = html.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos) {
    *problem = "no pre block";
    return c;
  }
  const std::string pre = html.substr(start + 20, end - start - 20);
  const std::regex span("<span class=\"f([0-9]+) b([0-9])\">([^<]*)</span>|(\n)");
  for (auto it = std::sregex_iterator(pre.begin(), pre.end(), span); it != std::sregex_iterator(); ++it) {
    if ((*it)[4].matched) continue;
    std::string text = (*it)[3];
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
      for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    const uint8_t attr = static_cast<uint8_t>(std::stoi((*it)[2]) << 4 | std::stoi((*it)[1]));
    for (size_t at = 0; at < text.size();) {
      c.ch.push_back(*UnicodeToCp437(*DecodeUtf8(text, at)));
      c.attr.push_back(attr);
    }
  }
  if (c.ch.size() != 2000) *problem = std::to_string(c.ch.size()) + " cells";
  return c;
}

TEST(Render, HtmlHoldsThePagesTextAndColoursAndNothingElse) {
  TempLesson d;
  PlayToRun(d, {{"$yk.chp", kColourPage}}, "snap page\n");
  auto r = RunQuillmark("render run.jsonl --label page --format html -o page.html", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = d.Read("page.html");
  std::string problem;
  const Cells got = CellsOfHtml(html, &problem);
  ASSERT_EQ(problem, "");
  Cells want = CellsOfSnap(SnapsOf(d.Dir() / "run.jsonl")[0]);
  for (auto& a : want.attr) a &= 0x7F;  // shown steady
  EXPECT_EQ(got.ch, want.ch);
  EXPECT_EQ(got.attr, want.attr);
  // Each colour class is defined with its palette colour, here and only here.
  EXPECT_NE(html.find(".f12{color:#FF5555}"), std::string::npos);
  EXPECT_NE(html.find(".b1{background:#0000AA}"), std::string::npos);
  for (const char* outside : {"<script", "http:", "https:", "src=", "@import", "url("})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
}

// The cells of a tmux pane captured with its colours: SGR 30-37, 90-97,
// 40-47, 5 and 0 as a 16-colour screen holds them.
Cells CellsOfPane(const std::string& capture, int rows) {
  static const int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  Cells c;
  std::istringstream in(capture);
  std::string line;
  // tmux writes only the changes, from cell to cell and row to row.
  int fg = 7, bg = 0;
  bool blink = false;
  for (int row = 0; row < rows && std::getline(in, line); ++row) {
    size_t cols = 0;
    for (size_t at = 0; at < line.size();) {
      if (line[at] == '\x1b' && at + 1 < line.size() && line[at + 1] == '[') {
        const size_t m = line.find('m', at);
        std::istringstream codes(line.substr(at + 2, m - at - 2));
        for (std::string code; std::getline(codes, code, ';');) {
          const int n = code.empty() ? 0 : std::stoi(code);
          if (n == 0) fg = 7, bg = 0, blink = false;
          else if (n == 5) blink = true;
          else if (n >= 30 && n <= 37) fg = kPcOfAnsi[n - 30];
          else if (n >= 90 && n <= 97) fg = 8 + kPcOfAnsi[n - 90];
          else if (n >= 40 && n <= 47) bg = kPcOfAnsi[n - 40];
          else if (n == 39) fg = 7;
          else if (n == 49) bg = 0;
        }
        at = m + 1;
        continue;
      }
      const auto ch = DecodeUtf8(line, at);
      if (!ch) break;
      c.ch.push_back(*UnicodeToCp437(*ch));
      c.attr.push_back(static_cast<uint8_t>((blink ? 0x80 : 0) | bg << 4 | fg));
      ++cols;
    }
    for (; cols < 80; ++cols) {
      c.ch.push_back(' ');
      c.attr.push_back(0x07);
    }
  }
  return c;
}

TEST(Render, AnsiIsShownByTmuxAsTheSameCells) {
  if (!quill::test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
  TempLesson d;
  PlayToRun(d, {{"$yk.chp", kColourPage}}, "snap page\n");
  auto r = RunQuillmark("render run.jsonl --label page --format ansi -o page.ans", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json snap = SnapsOf(d.Dir() / "run.jsonl")[0];
  const Cells want = CellsOfSnap(snap);
  // One row more than the screen: the last line end moves into it.
  quill::test::TmuxSession tmux(80, 26);
  ASSERT_TRUE(tmux.Start("cat " + ShellQuote((d.Dir() / "page.ans").string()) + "; printf DONE; sleep 60"));
  ASSERT_TRUE(tmux.WaitForText("DONE"));
  const Cells got = CellsOfPane(tmux.CaptureWithColours(), 25);
  ASSERT_EQ(got.ch.size(), 2000u);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(int(got.ch[i]), int(want.ch[i])) << "cell " << i % 80 + 1 << "," << i / 80 + 1;
    ASSERT_EQ(int(got.attr[i]), int(want.attr[i])) << "cell " << i % 80 + 1 << "," << i / 80 + 1;
  }
}

TEST(Render, TextIsTheRowsOfTheSnapshotAndSeveralPngsAreNumbered) {
  TempLesson d;
  PlayToRun(d, {{"$yk.chp", kColourPage}}, "snap page\n");
  auto r = RunQuillmark("render run.jsonl --label page --format txt", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json snap = SnapsOf(d.Dir() / "run.jsonl")[0];
  std::string want;
  for (int row = 1; row <= 25; ++row) {
    std::string line = quill::test::RowText(snap, row);
    line.erase(line.find_last_not_of(' ') + 1);
    want += line + "\n";
  }
  EXPECT_EQ(r.out, want);

  // Every snapshot: page, end-of-input, exit.
  r = RunQuillmark("render run.jsonl -o pics.png", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wrote 3 pictures, pics-01.png to pics-03.png\n");
  for (const char* name : {"pics-01.png", "pics-02.png", "pics-03.png"})
    EXPECT_EQ(d.Read(name).substr(1, 3), "PNG") << name;
}

TEST(Render, RefusalsNameTheFileAndWhy) {
  TempLesson d;
  PlayToRun(d, {{"$yk.chp", kColourPage}}, "snap page\n");
  d.Write("broken.jsonl", "{\"event\":\"snap\",\"t\":0,\"text\":[\"x\"],\"attr\":[]}\n");
  d.Write("notjson.jsonl", "{\"event\":\"exit\",\"t\":0,\"code\":0}\nhello\n");
  const struct {
    std::string args, message;
  } cases[] = {
      {"render run.jsonl --label nope",
       "run.jsonl: error: no snapshot is labelled \"nope\" (there are \"page\", \"end-of-input\", \"exit\")\n"},
      {"render broken.jsonl", "broken.jsonl:1:1: error: snapshot: not 25 rows\n"},
      {"render notjson.jsonl", "notjson.jsonl:2:1: error: not a line of a headless run (JSON Lines)\n"},
      {"screen missing.jsonl -o x.img", "missing.jsonl: error: no such file\n"},
      {"render run.jsonl --font nofont.hex", "nofont.hex: error: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const auto r = RunQuillmark(c.args, d.Dir());
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.message) << c.args;
  }
  EXPECT_FALSE(fs::exists(d.Dir() / "x.img"));
  EXPECT_EQ(RunQuillmark("render run.jsonl --format gif", d.Dir()).status, 2);
}

TEST(Screen, ImageHoldsExactlyTheCellsAndTheLibraryShowsThemUnderGT) {
  TempLesson d;
  PlayToRun(d, {{"$yk.chp", kColourPage}}, "snap page\n");
  auto r = RunQuillmark("screen run.jsonl --label page -o drawn.img", d.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  const Cells want = CellsOfSnap(SnapsOf(d.Dir() / "run.jsonl")[0]);
  const std::string img = d.Read("drawn.img");
  ASSERT_EQ(img.size(), 4000u);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(uint8_t(img[2 * i]), want.ch[i]) << "cell " << i;
    ASSERT_EQ(uint8_t(img[2 * i + 1]), want.attr[i]) << "cell " << i;
  }

  // A library of that image and of a text screen, shown by a second lesson.
  TempLesson d2;
  fs::create_directories(d2.Dir() / "lesson");
  d2.Write("lesson/drawn.img", img);
  d2.Write("lesson/note.txt", "\xEF\xBB\xBFH\xC3\xA9llo \xE2\x95\x94\xE2\x95\x90\r\n\tTabbed\n");
  d2.Write("lesson/screens.yaml",
           "kind: screens\nscreens:\n  - {name: DRAWN, image: drawn.img}\n"
           "  - {name: NOTE, text: note.txt, colour: yellow on blue}\n");
  r = RunQuillmark("build lesson/screens.yaml -o lesson/SCREENS.SCR", d2.Dir());
  ASSERT_EQ(r.status, 0) << r.err;
  // A timed pause checks for keys: the snapshot is taken there, with the
  // library screen whole on the screen.
  d2.Write("lesson/$yk.chp", "#GT,DRAWN\n#D2\n#GT,NOTE\n#D2\n#X\n");
  d2.Write("keys.txt", "snap drawn\nwait 2500\nsnap note\n");
  const auto run = RunShellCommand("cd " + ShellQuote(d2.Dir().string()) + " && " + ShellQuote(QUILLPLAY_BIN) +
                                   " --headless --keys keys.txt --out run.jsonl lesson");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto snaps = SnapsOf(d2.Dir() / "run.jsonl");
  ASSERT_GE(snaps.size(), 2u);
  ASSERT_EQ(snaps[0]["label"], "drawn");
  ASSERT_EQ(snaps[1]["label"], "note");
  const Cells shown = CellsOfSnap(snaps[0]);
  EXPECT_EQ(shown.ch, want.ch);
  EXPECT_EQ(shown.attr, want.attr);

  const Cells note = CellsOfSnap(snaps[1]);
  EXPECT_EQ(quill::test::RowText(snaps[1], 1).substr(0, 14), "H\xC3\xA9llo \xE2\x95\x94\xE2\x95\x90 ");
  EXPECT_EQ(quill::test::RowText(snaps[1], 2).substr(0, 15), "        Tabbed ");
  for (int i = 0; i < 25 * 80; ++i) ASSERT_EQ(note.attr[i], 0x1E) << "cell " << i;
}

TEST(Screen, TextSourcesAndColoursAreCheckedWithTheirPlace) {
  const struct {
    const char* text;
    std::optional<uint8_t> attr;
  } colours[] = {
      {"yellow on blue", 0x1E}, {"white", 0x0F},           {"Light Grey on Black", 0x07},
      {"lightred on cyan", 0x3C}, {"blinking red on green", 0xA4}, {"0x1E", 0x1E},
      {"30", 30},               {"white on yellow", std::nullopt}, {"purple", std::nullopt},
      {"300", std::nullopt},    {"on blue", std::nullopt},  {"", std::nullopt},
  };
  for (const auto& c : colours) EXPECT_EQ(ParseScreenColour(c.text), c.attr) << c.text;

  const struct {
    std::string text, message;
  } bad[] = {
      {"ok\nthe euro \xE2\x82\xAC\n", "t.txt:2: column 10: the character U+20AC \"\xE2\x82\xAC\" has no code page 437 code"},
      {std::string(81, 'x'), "t.txt:1: longer than the 80 columns of a screen"},
      {std::string(25, '\n') + "x\n", "t.txt:26: a screen has 25 lines; this is line 26"},
      {"bad \xFF byte", "t.txt:1: column 5: not UTF-8"},
  };
  for (const auto& c : bad) {
    try {
      CellsFromText(B(c.text), 7, "t.txt");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const AuthoringError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Blank lines past the 25th are no content.
  EXPECT_NO_THROW(CellsFromText(B(std::string(25, '\n') + "  \n\n"), 7, "t.txt"));
}

}  // namespace
}  // namespace quill::authoring::test
