// The closing screen that every lesson ends with: the QUILLMARK logo, where
// to get the authoring tool, and a wait that a key or a right click ends.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "lesson/lesson.h"
#include "present/timing.h"

namespace quill {
namespace {

// Code page 437 glyphs of the artwork.
constexpr char kFull = static_cast<char>(219);
constexpr char kLightShade = static_cast<char>(176);
constexpr uint8_t kDarkShade = 178;
constexpr uint8_t kUpperHalf = 223;
constexpr uint8_t kLeftHalf = 221;

constexpr int kLogoWidth = 64;
constexpr int kLogoHeight = 11;
constexpr int kContactWidth = 29;
constexpr int kContactHeight = 6;

// Everything the closing screen says. The logo's artwork is drawn with "#"
// for a full block and "." for a light shade; both framed blocks get their
// double-line frame when the screen is drawn.
struct ClosingTexts {
  std::array<std::string_view, kLogoHeight - 2> logoArt;
  std::array<std::string_view, kContactHeight - 2> contact;
  std::string_view message1;
  std::string_view message2;
};

constexpr ClosingTexts kClosing{
    {
        "..............................................................",
        ".....###..#...#.#####.#.....#.....#...#..###..####..#...#.....",
        "....#...#.#...#...#...#.....#.....##.##.#...#.#...#.#..#......",
        "....#...#.#...#...#...#.....#.....#.#.#.#...#.#...#.#.#.......",
        "....#...#.#...#...#...#.....#.....#.#.#.#####.####..##........",
        "....#.#.#.#...#...#...#.....#.....#...#.#...#.#.#...#.#.......",
        "....#..#..#...#...#...#.....#.....#...#.#...#.#..#..#..#......",
        ".....##.#..###..#####.#####.#####.#...#.#...#.#...#.#...#.....",
        "..............................................................",
    },
    {
        " QUILLMARK lesson tools",
        " in the box with quillplay",
        "",
        " On-line: quillmark --help",
    },
    "Made with QUILLMARK, the lesson authoring tool.",
    "Get it free with this player: run  quillmark --help",
};

// One framed line: `left`, the text padded with `fill` to the inner width,
// `right`.
std::string FramedLine(char left, std::string_view text, char fill, char right,
                       int width) {
  std::string line(static_cast<size_t>(width), fill);
  line.front() = left;
  line.back() = right;
  line.replace(1, std::min(text.size(), static_cast<size_t>(width - 2)),
               text.substr(0, static_cast<size_t>(width - 2)));
  return line;
}

// A double-line frame around `inner`, top to bottom.
template <size_t N>
std::array<std::string, N + 2> Framed(const std::array<std::string_view, N>& inner,
                                      int width, char fill) {
  constexpr char kTopLeft = static_cast<char>(201);
  constexpr char kTopRight = static_cast<char>(187);
  constexpr char kBottomLeft = static_cast<char>(200);
  constexpr char kBottomRight = static_cast<char>(188);
  constexpr char kHorizontal = static_cast<char>(205);
  constexpr char kVertical = static_cast<char>(186);
  std::array<std::string, N + 2> out;
  out[0] = FramedLine(kTopLeft, {}, kHorizontal, kTopRight, width);
  for (size_t i = 0; i < N; ++i)
    out[i + 1] = FramedLine(kVertical, inner[i], fill, kVertical, width);
  out[N + 1] = FramedLine(kBottomLeft, {}, kHorizontal, kBottomRight, width);
  return out;
}

std::array<std::string, kLogoHeight> LogoLines() {
  auto lines = Framed(kClosing.logoArt, kLogoWidth, kLightShade);
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    for (char& c : lines[i]) {
      if (c == '#') c = kFull;
      if (c == '.') c = kLightShade;
    }
  }
  return lines;
}

}  // namespace

void ShowClosingScreen(LessonState& s) {
  Toolkit& tk = s.tk;
  tk.ClearScreen();
  // The clearing colours change; the lesson's colour pair does not.
  tk.SetMessageColours(15, 1);
  tk.ClearScreen();

  tk.PaintArea(1, 1, kScreenCols, kScreenRows, 1, 0, kDarkShade);

  const auto logo = LogoLines();
  for (int i = 0; i < kLogoHeight; ++i) tk.PutText(7, 6 + i, 15, 4, logo[i]);
  tk.PaintArea(71, 7, 72, 17, 0, 0, static_cast<uint8_t>(kFull));
  tk.PaintArea(9, 17, 72, 17, 0, 0, static_cast<uint8_t>(kFull));

  const auto contact = Framed(kClosing.contact, kContactWidth, ' ');
  for (int i = 0; i < kContactHeight; ++i) tk.PutText(25, 18 + i, 0, 3, contact[i]);
  tk.PaintArea(26, 24, 54, 24, 0, 0, kUpperHalf);
  tk.PaintArea(54, 19, 54, 23, 0, 0, kLeftHalf);

  tk.DrawFilledBox(1, 1, kScreenCols, 4, 15, 1, 2);
  tk.PutText(6, 2, 14, 1, kClosing.message1);
  tk.PutText(6, 3, 14, 1, kClosing.message2);

  tk.Delay(3000);
  TimedWait(s, 60000);
  tk.ClearScreen();
}

}  // namespace quill
