// The "#A" family of pictures, notes and big letters.
#include "screens/pictures.h"

#include <algorithm>
#include <string>

#include "state/chapter.h"
#include "present/rect_clip.h"
#include "present/text.h"
#include "screens/drawings.h"
#include "screens/glyphs.h"

namespace quill {
namespace {

constexpr uint8_t kFullBlock = 219;
constexpr int kBigLineMax = 10;

// How one note command lays out its page.
struct NoteLayout {
  ColourPair clear;           // rows 4 to 25 are cleared in these colours
  ColourPair text;            // the colours of the note's lines
  int top;                    // the first text row of a note that fills its frame
  int holds;                  // the lines the frame holds
  int column;                 // the lines' start column
  int width;                  // the width each line is centred in
  void (*draw)(Toolkit& tk);  // the picture and its frame
};

int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// Reads the note's n lines and writes them from `column`, one row each,
// vertically centred in the frame; `centre` centres each line in the
// layout's width. The first row is kept in a byte, as CursorY is; rows
// below it go on counting, so a block that starts off the screen never
// wraps back onto it. A line outside rows 1 to 25 is read and not drawn.
void WriteNoteLines(LessonState& s, const NoteLayout& layout, int n, bool centre) {
  const int first = (layout.top + FloorHalf(layout.holds - n)) & 0xFF;
  s.CursorX = static_cast<uint8_t>(layout.column);
  s.CursorY = static_cast<uint8_t>(first);
  s.tk.MoveCursor(s.CursorX, s.CursorY);
  for (int i = 0; i < n; ++i) {
    const int row = first + i;
    ReadScriptLine(s);
    if (centre) CentreLine(s, static_cast<uint8_t>(layout.width));
    if (row >= 1 && row <= kScreenRows) {
      s.CursorY = static_cast<uint8_t>(row);
      s.tk.MoveCursor(s.CursorX, s.CursorY);
      RenderTextLine(s);
    } else {
      s.CurrentLine.clear();
    }
  }
  s.CursorY = static_cast<uint8_t>(first + n);
  s.tk.MoveCursor(s.CursorX, s.CursorY);
}

// R, H and P: the centre flag and n; the clear, whose colours become the
// current ones so that the picture shows in them; the picture and frame;
// then the lines in the text colours.
void ShowNote(LessonState& s, const NoteLayout& layout) {
  ReadNumberPair(s);
  const uint8_t flag = s.PairFirst;
  const uint8_t n = s.PairSecond;
  s.tk.ClearArea(1, 4, kScreenCols, kScreenRows, layout.clear.fg, layout.clear.bg);
  SetColours(s, layout.clear.fg, layout.clear.bg);
  layout.draw(s.tk);
  SetColours(s, layout.text.fg, layout.text.bg);
  WriteNoteLines(s, layout, n, flag == 1);
}

void DrawReminder(Toolkit& tk) {
  PutDrawing(tk, RememberFigure(), 12, 15);
  tk.DrawBox(25, 10, 65, 20, 15, 2, 2);
  tk.PutText(7, 14, 15, 4, " REMEMBER ");
}

void DrawRobotBox(Toolkit& tk) {
  PutDrawing(tk, RobotPicture(), 5, 4);
  tk.DrawGrowingBox(36, 6, 78, 21, 0, 3, 2);
}

void DrawPointer(Toolkit& tk) {
  PutDrawing(tk, PointingHand(), 1, 13);
  tk.DrawBox(26, 8, 76, 22, 14, 1, 2);
}

}  // namespace

void ShowRememberNote(LessonState& s) { ShowNote(s, {{15, 0}, {15, 0}, 11, 9, 27, 36, DrawReminder}); }
void ShowRobotNote(LessonState& s) { ShowNote(s, {{14, 0}, {0, 3}, 7, 14, 38, 38, DrawRobotBox}); }
void ShowPointerNote(LessonState& s) { ShowNote(s, {{15, 0}, {15, 0}, 9, 13, 28, 48, DrawPointer}); }

void ShowFramedNote(LessonState& s) {
  ReadNumber(s);
  const uint8_t n = s.SingleNumber;
  ReadColourPair(s, 14, 0);
  const ColourPair colours{s.TextColour, s.BackColour};
  const NoteLayout layout{colours, colours, 10, 7, 18, 42, nullptr};
  s.tk.ClearArea(1, 4, kScreenCols, kScreenRows, layout.clear.fg, layout.clear.bg);
  PutDrawing(s.tk, OrnamentFrame(), 2, 9);
  WriteNoteLines(s, layout, n, true);
}

void ShowSmallPicture(LessonState& s) {
  Toolkit& tk = s.tk;
  ReadNumberPair(s);
  const int x = s.PairFirst;
  const int y = s.PairSecond;
  s.CursorX = s.PairFirst;
  s.CursorY = s.PairSecond;
  ReadColourPair(s, 15, 0);
  // Plain message output, row by row. A row that lies off the screen is not
  // drawn (message output would put it on the nearest row instead), and the
  // rows count on past 255 rather than wrap back to the top.
  const Drawing& picture = SmallPicture();
  for (size_t i = 0; i < picture.size(); ++i) {
    const int row = y + static_cast<int>(i);
    if (TextScreen::InBounds(x, row)) {
      tk.MoveCursor(x, row);
      tk.MessageWrite(picture[i]);
    }
  }
  s.CursorY = static_cast<uint8_t>(y + static_cast<int>(picture.size()));
  // The caption, what is left of the line, centred above the picture.
  const int captionRow = y - 1;
  if (captionRow >= 1 && captionRow <= kScreenRows) {
    tk.MoveCursor(x + 3 - VisibleLength(s) / 2, captionRow);
    RenderTextLine(s);
  } else {
    s.CurrentLine.clear();
    ++s.CursorY;
    tk.MoveCursor(s.CursorX, s.CursorY);
  }
}

void ShowBigLetters(LessonState& s) {
  ReadNumber(s);
  const int n = std::min<int>(s.SingleNumber, 3);
  ReadColourPair(s, 14, 0);
  static constexpr int kOrigins[4][3] = {{}, {9}, {5, 15}, {0, 8, 16}};
  if (n == 3) {
    s.tk.ClearScreen();  // the message colours are the text colours now
  } else if (n > 0) {
    s.tk.ClearArea(1, 4, kScreenCols, kScreenRows, s.TextColour, s.BackColour);
  }
  for (int i = 0; i < n; ++i) {
    ReadScriptLine(s);
    const std::string line = s.CurrentLine;
    s.CurrentLine.clear();
    DrawBigLine(s, line, kOrigins[n][i]);
  }
}

void DrawBigLine(LessonState& s, std::string_view line, int origin) {
  const int count = static_cast<int>(std::min<size_t>(line.size(), kBigLineMax));
  const int left = (kScreenCols - 8 * count) / 2;
  const std::string block(1, static_cast<char>(kFullBlock));
  for (int i = 0; i < count; ++i) {
    const Glyph& glyph = BigGlyph(static_cast<uint8_t>(line[i]));
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (glyph[r] & (0x80 >> c))
          s.tk.PutText(left + 8 * i + 2 + c, origin + 1 + r, s.TextColour, s.BackColour, block);
  }
}

void RunPictureCommand(LessonState& s) {
  switch (TakeLetter(s)) {
    case 'R': ShowRememberNote(s); break;
    case 'H': ShowRobotNote(s); break;
    case 'P': ShowPointerNote(s); break;
    case 'L': ShowFramedNote(s); break;
    case 'C': ShowSmallPicture(s); break;
    case 'B': ShowBigLetters(s); break;
    default: break;
  }
  SetColours(s, s.NormalColours.fg, s.NormalColours.bg);
}

}  // namespace quill
