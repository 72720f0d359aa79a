// Plain message output: teletype writing at the cursor inside the message
// window, in the message colours, and the console's line input.
#include <algorithm>

#include "toolkit/toolkit.h"

namespace quill {

void Toolkit::SetMessageColours(int fg, int bg) {
  int f = ((fg % 256) + 256) % 256;
  if (f > 15) f = f % 16 + 128;
  const int b = ((bg % 8) + 8) % 8;
  messageAttr_ = MakeAttr(f, b);
}

void Toolkit::SetMessageWindow(int x1, int y1, int x2, int y2) {
  x1 = std::clamp(x1, 1, kScreenCols);
  x2 = std::clamp(x2, 1, kScreenCols);
  y1 = std::clamp(y1, 1, kScreenRows);
  y2 = std::clamp(y2, 1, kScreenRows);
  if (x2 < x1 || y2 < y1) return;
  msgX1_ = x1;
  msgY1_ = y1;
  msgX2_ = x2;
  msgY2_ = y2;
  MoveCursor(x1, y1);
  pendingWrap_ = false;
}

void Toolkit::ClearScreen() {
  ClearArea(msgX1_, msgY1_, msgX2_, msgY2_, messageAttr_ & 0x0F, messageAttr_ >> 4);
  MoveCursor(msgX1_, msgY1_);
  pendingWrap_ = false;
}

void Toolkit::ScrollMessageWindowUp() {
  for (int r = msgY1_; r < msgY2_; ++r)
    for (int c = msgX1_; c <= msgX2_; ++c) screen_.Set(c, r, screen_.At(c, r + 1));
  for (int c = msgX1_; c <= msgX2_; ++c) screen_.Set(c, msgY2_, Cell{' ', messageAttr_});
}

void Toolkit::MessageLineEnd() {
  CursorState cur = screen_.Cursor();
  pendingWrap_ = false;
  cur.col = msgX1_;
  if (cur.row >= msgY2_) {
    ScrollMessageWindowUp();
    cur.row = msgY2_;
  } else {
    ++cur.row;
  }
  screen_.SetCursor(cur);
}

void Toolkit::MessageWrite(std::string_view text) {
  // A cursor left outside the window by direct writes is brought inside it.
  {
    CursorState cur = screen_.Cursor();
    CursorState in = cur;
    in.col = std::clamp(cur.col, msgX1_, msgX2_);
    in.row = std::clamp(cur.row, msgY1_, msgY2_);
    if (in != cur) {
      screen_.SetCursor(in);
      pendingWrap_ = false;
    }
  }
  if (pendingWrap_ && screen_.Cursor() != wrapAt_) pendingWrap_ = false;

  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t ch = static_cast<uint8_t>(text[i]);
    switch (ch) {
      case 7:
        Bell();
        continue;
      case 10:
        MessageLineEnd();
        continue;
      case 13: {
        if (i + 1 < text.size() && text[i + 1] == '\n') {
          ++i;
          MessageLineEnd();
        } else {
          CursorState cur = screen_.Cursor();
          cur.col = msgX1_;
          screen_.SetCursor(cur);
          pendingWrap_ = false;
        }
        continue;
      }
      case 8: {
        CursorState cur = screen_.Cursor();
        if (pendingWrap_) {
          pendingWrap_ = false;
        } else if (cur.col > msgX1_) {
          --cur.col;
        }
        screen_.SetCursor(cur);
        continue;
      }
      default:
        break;
    }
    if (pendingWrap_) MessageLineEnd();
    CursorState cur = screen_.Cursor();
    screen_.Set(cur.col, cur.row, Cell{ch, messageAttr_});
    if (cur.col >= msgX2_) {
      // The line is full: the next character goes to the next row. Waiting
      // for it keeps a line that exactly fills the window from leaving an
      // empty row behind it, and the last row from scrolling too early.
      pendingWrap_ = true;
      wrapAt_ = cur;
    } else {
      ++cur.col;
      screen_.SetCursor(cur);
    }
  }
}

void Toolkit::MessageWriteLine(std::string_view text) {
  MessageWrite(text);
  MessageLineEnd();
}

std::string Toolkit::ReadLineInput(int maxLength) {
  std::string line;
  const size_t limit = static_cast<size_t>(std::max(maxLength, 0));
  // Where each typed character went, so that Backspace can erase it even
  // when the echo wrapped onto the next row.
  std::vector<CursorState> at;
  // Writing nothing brings a cursor that stands outside the window inside
  // it, so the positions recorded below are where the echo really goes.
  MessageWrite(std::string_view{});
  const WaitInfo wait{WaitKind::Line, {}, -1};
  for (;;) {
    Waiting(wait);
    const InputEvent in = WaitInput();
    if (!in.IsCharacter()) continue;  // extended keys and the mouse type nothing
    const uint8_t k = in.code;
    if (k == key::Enter) break;
    if (k == key::Backspace) {
      if (line.empty()) continue;
      line.pop_back();
      CursorState pos = at.back();
      at.pop_back();
      // A character scrolled out of the window is no longer on the screen;
      // the cursor then stays at the window's top.
      if (pos.row >= msgY1_) screen_.Set(pos.col, pos.row, Cell{' ', messageAttr_});
      screen_.SetCursor(CursorState{pos.col, std::max(pos.row, msgY1_),
                                    screen_.Cursor().visible});
      pendingWrap_ = false;
      continue;
    }
    if (k < 32 || k == 127) continue;  // the other control keys
    if (line.size() >= limit) continue;
    if (pendingWrap_ && screen_.Cursor() == wrapAt_) {
      // The echo wraps; on the last row the window scrolls and every
      // character typed so far moves up one row with it.
      if (screen_.Cursor().row >= msgY2_)
        for (CursorState& p : at) --p.row;
      MessageLineEnd();
    }
    at.push_back(screen_.Cursor());
    const char c = static_cast<char>(k);
    MessageWrite(std::string_view(&c, 1));
    line.push_back(c);
  }
  // Enter takes the cursor to the start of the next row of the window; on
  // the last row it stays, so that ending an answer never scrolls the page.
  CursorState cur = screen_.Cursor();
  pendingWrap_ = false;
  if (cur.row < msgY2_) {
    cur.col = msgX1_;
    ++cur.row;
    screen_.SetCursor(cur);
  }
  return line;
}

}  // namespace quill
