// The text-screen toolkit: every drawing and input operation of the player.
// It draws into its own TextScreen and talks to the outside only through a
// Console; it knows no terminal. Positions are 1-based, column first.
// Operations fail silently (a bad slot number, no open window, nothing to
// restore) and clip to the screen: nothing is written outside the buffer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/screen.h"

namespace quill {

// KeyCodes: a character key gives its code; an extended key its scan code
// plus 128; the mouse 128..133.
namespace key {
constexpr uint8_t Backspace = 8;
constexpr uint8_t Tab = 9;
constexpr uint8_t Enter = 13;
constexpr uint8_t Esc = 27;
constexpr uint8_t Space = 32;
constexpr uint8_t MouseUp = 128;
constexpr uint8_t MouseDown = 129;
constexpr uint8_t MouseLeft = 130;
constexpr uint8_t MouseRight = 131;
constexpr uint8_t RightButton = 132;
constexpr uint8_t LeftButton = 133;
constexpr uint8_t F1 = 187;  // F1..F10 are 187..196
constexpr uint8_t F10 = 196;
constexpr uint8_t Home = 199;
constexpr uint8_t Up = 200;
constexpr uint8_t PgUp = 201;
constexpr uint8_t Left = 203;
constexpr uint8_t Right = 205;
constexpr uint8_t End = 207;
constexpr uint8_t Down = 208;
constexpr uint8_t PgDn = 209;
constexpr uint8_t Ins = 210;
constexpr uint8_t Del = 211;
}  // namespace key

// Ways for the slides: the saved screen enters...
namespace slide {
constexpr int FromBottom = 0;  // moving up
constexpr int FromTop = 1;     // moving down
constexpr int FromRight = 2;   // moving left
constexpr int FromLeft = 3;    // moving right
}  // namespace slide

// Directions for ScrollArea.
enum class ScrollWay { Left, Right, Up, Down };

constexpr int kScreenSlots = 10;
constexpr int kMaxWindows = 10;
// Growing boxes and windows: at most this many steps, this long each.
constexpr int kGrowSteps = 40;
constexpr int kGrowStepMs = 5;
// Pause after each row step of a slide from the top or the bottom.
constexpr int kSlideRowMs = 50;

// Settings of the list widget, made by InitListWidget (see widgets.h).
struct ListSettings {
  uint8_t boxAttr = 0x1E;        // box 14 on 1
  uint8_t itemAttr = 0x17;       // items 7 on 1
  uint8_t highlightAttr = 0x4F;  // highlight 15 on 4
  std::vector<uint8_t> exitKeys{13, 133};
};

struct SavedScreen {
  std::array<Cell, kScreenCells> cells{};
  CursorState cursor{};
};

class Toolkit {
 public:
  explicit Toolkit(Console& console);

  Console& Host() { return console_; }
  TextScreen& Screen() { return screen_; }
  const TextScreen& Screen() const { return screen_; }

  // Start-up, once, in this order.
  void InitScreen();
  void InitMouse();
  void InitWindows();
  void InitListWidget();
  bool IsColourAdapter() const { return colour_; }
  bool MousePresent() const { return mouse_; }
  // --mouse point: a left click on a visible choice chooses it, a click
  // elsewhere and motion do nothing (PointedAt in widgets.h).
  void SetPointAndClick(bool on) { point_ = on; }
  bool PointAndClick() const { return point_; }
  ListSettings& ListWidget() { return list_; }

  // --- Writing text -------------------------------------------------------
  // At most 80 characters, in fg on bg.
  void PutText(int col, int row, int fg, int bg, std::string_view text);
  // Characters only; the cells keep their colours.
  void PutChars(int col, int row, std::string_view text);
  // The colours of PutTextAtCursor and PutLineAtCursor.
  void SetCursorWriteColours(int fg, int bg);
  uint8_t CursorWriteAttr() const { return cursorWriteAttr_; }
  // Writes at the cursor; the cursor then stands behind the text.
  void PutTextAtCursor(std::string_view text);
  // Writes at the cursor (at most 80 characters); the cursor then stands at
  // column 1 of the next row.
  void PutLineAtCursor(std::string_view text);
  // `count` copies of `ch` at the cursor in the cursor writing colours.
  void RepeatChar(int count, uint8_t ch);

  // --- Areas --------------------------------------------------------------
  void ClearArea(int x1, int y1, int x2, int y2, int fg, int bg);
  void SetAreaColours(int x1, int y1, int x2, int y2, int fg, int bg);
  void PaintArea(int x1, int y1, int x2, int y2, int fg, int bg, uint8_t code);
  void ClearRow(int row, int fg, int bg);

  // --- Boxes and lines ----------------------------------------------------
  // Style 0 blanks, 1 single, 2 double, 3 double sides with single top and
  // bottom, 4 the reverse; any other number is itself the border character.
  void DrawBox(int x1, int y1, int x2, int y2, int fg, int bg, int style);
  void DrawFilledBox(int x1, int y1, int x2, int y2, int fg, int bg, int style);
  void DrawGrowingBox(int x1, int y1, int x2, int y2, int fg, int bg, int style);
  void DrawHorizontalLine(int x1, int x2, int row, int fg, int bg, int style);
  void DrawVerticalLine(int col, int y1, int y2, int fg, int bg, int style);

  // --- Cursor -------------------------------------------------------------
  void MoveCursor(int col, int row);
  int CursorColumn() const { return screen_.Cursor().col; }
  int CursorRow() const { return screen_.Cursor().row; }
  void ShowCursor();
  void HideCursor();

  // --- Screen slots 1..10 ---------------------------------------------------
  void SaveScreenSlot(int n);
  void RestoreScreenSlot(int n);
  void FreeScreenSlot(int n);
  bool SlotInUse(int n) const;
  // Copies the slot's rectangle to the screen with its top-left at (x, y).
  void RestoreSlotArea(int n, int x1, int y1, int x2, int y2, int x, int y);
  // Slides slot n in over the whole screen; `way` as in namespace slide.
  // Afterwards the slot's cursor comes back.
  void SlideSlotIn(int n, int way);
  // The same, bounded by the rectangle; the cursor is not changed.
  void SlideSlotAreaIn(int n, int way, int x1, int y1, int x2, int y2);
  void CopyArea(int x1, int y1, int x2, int y2, int x, int y);
  // Blanks the source's characters (keeping their colours), then writes the
  // copy.
  void MoveArea(int x1, int y1, int x2, int y2, int x, int y);
  // One step: the rectangle's cells move one place in `way`; the vacated
  // column or row gets blanks, characters only, keeping its colours.
  void ScrollArea(ScrollWay way, int x1, int y1, int x2, int y2);

  // --- Windows (at most 10 open) -------------------------------------------
  // Save what lies beneath (with the cursor), then draw a filled box; styles
  // 5..9 draw style - 5 and add a shadow (colour 8 blocks, left and below).
  void OpenWindow(int x1, int y1, int x2, int y2, int fg, int bg, int style);
  void OpenGrowingWindow(int x1, int y1, int x2, int y2, int fg, int bg, int style);
  // Restores the last window's area and cursor.
  void CloseWindow();
  int OpenWindowCount() const { return static_cast<int>(windows_.size()); }

  // --- Plain message output -----------------------------------------------
  // Teletype output at the cursor in the message colours, inside the message
  // window. The colours follow the rule of the lesson's SetColours: a
  // foreground above 15 is taken modulo 16 with blink added, the background
  // modulo 8.
  void SetMessageColours(int fg, int bg);
  uint8_t MessageAttr() const { return messageAttr_; }
  // Sets the window and homes the cursor to its top-left corner.
  void SetMessageWindow(int x1, int y1, int x2, int y2);
  // Writes text: CR LF or LF ends a line, a line longer than the window wraps
  // at its right edge, a line end on the last row scrolls the window up, BEL
  // rings the bell.
  void MessageWrite(std::string_view text);
  void MessageWriteLine(std::string_view text);
  // Clears the window in the message colours and homes the cursor.
  void ClearScreen();
  // Console line input: echo at the cursor in the message colours,
  // Backspace deletes, Enter ends. At most maxLength characters. Only
  // characters typed on the keyboard are taken, every code page 437 code
  // from 32 to 255 but 127; extended keys and the mouse are ignored.
  std::string ReadLineInput(int maxLength = 255);

  // --- Input, time and sound ------------------------------------------------
  // Every input check and every wait first shows the screen.
  uint8_t WaitKeyOrClick();
  // The same, with where the KeyCode came from (keyboard character,
  // extended key or mouse).
  InputEvent WaitInput();
  bool KeyPressed();
  // Tells the host what the next input is waited for (the screen is shown
  // first); see Console::Waiting.
  void Waiting(const WaitInfo& info);
  void ClearTypeAhead();
  void DiscardTypeAhead();
  void ResetMouse();
  // Right-button presses since the last ResetMouse.
  int RightButtonPresses();
  // A fixed delay, scaled by the pace (--pace; 1 as written, 0 none).
  void Delay(int ms);
  void SetPace(double factor) { pace_ = factor; }
  // Console::DelaySteps, after presenting the screen; each step scaled by
  // the pace as Delay is.
  int DelaySteps(int stepMs, int steps);
  void Sound(int hz);
  void NoSound();
  void Bell();
  void AlertTone();  // 800 Hz for 150 ms, then 600 Hz for 100 ms
  int64_t NowMs();
  // Shows the screen now if anything changed.
  void Flush();

 private:
  struct Window {
    int x1, y1, x2, y2;  // the saved rectangle, shadow included, clipped
    std::vector<Cell> saved;
    CursorState cursor;
  };
  void PutCell(int col, int row, uint8_t ch, uint8_t attr);
  void OpenWindowImpl(int x1, int y1, int x2, int y2, int fg, int bg, int style,
                      bool growing);
  // Helpers of message output and of writing at the cursor.
  void MessageLineEnd();
  void ScrollMessageWindowUp();
  void WriteAtCursor(std::string_view text, size_t limit, bool lineEnd);

  Console& console_;
  TextScreen screen_;
  bool colour_ = true;
  bool mouse_ = false;
  uint8_t cursorWriteAttr_ = 0x07;
  uint8_t messageAttr_ = 0x07;
  int msgX1_ = 1, msgY1_ = 1, msgX2_ = kScreenCols, msgY2_ = kScreenRows;
  // A message line that filled the window's last column wraps only when the
  // next character comes, and only if the cursor has not moved meanwhile.
  bool pendingWrap_ = false;
  CursorState wrapAt_{};
  std::array<std::optional<SavedScreen>, kScreenSlots> slots_{};
  std::vector<Window> windows_;
  ListSettings list_;
  double pace_ = 1.0;
  // `ms` scaled by the pace.
  int Paced(int ms) const;
  bool point_ = false;
};

}  // namespace quill
