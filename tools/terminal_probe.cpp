// Drives the terminal host by hand or from tmux before the player exists: a
// test screen (all 256 glyphs, the colours, boxes, blink), the KeyCodes that
// arrive, and a host command on request. Q ends.
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

#include "hosts/terminal/terminal_host.h"
#include "toolkit/toolkit.h"

namespace {

// Draws the fixed part of the screen on an 80 x 25 grid counted from 1. Rows 21 to 24 stay free
// for what main reports: capabilities, last key, key history and command output.
void DrawTestScreen(quill::Toolkit& tk) {
  tk.ClearArea(1, 1, 80, 25, 7, 0);
  tk.ClearRow(1, 14, 1);
  tk.PutText(28, 1, 14, 1, "Quillmark terminal probe");
  tk.PutText(2, 3, 15, 0, "Code page 437");
  for (int code = 0; code < 256; ++code) {
    // Sixteen codes to a row, two columns apart: code 219 is 13 * 16 + 11, so it lands at column
    // 24, row 17.
    int col = 2 + (code % 16) * 2;
    int row = 4 + code / 16;
    // Building the string by length keeps code 0 as a one-character string; taken as a C string it
    // would be empty.
    std::string one(1, static_cast<char>(code));
    tk.PutText(col, row, 7, 0, one);
  }
  tk.PutText(38, 3, 15, 0, "Colours (fg 0-15 on bg 0-7)");
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      tk.PutText(38 + fg * 2, 4 + bg, fg, bg, "Xx");
    }
  }
  tk.DrawBox(38, 13, 56, 17, 14, 1, 2);
  tk.PutText(40, 15, 14, 1, "double box");
  tk.DrawBox(58, 13, 76, 17, 11, 0, 1);
  tk.PutText(60, 15, 11, 0, "single box");
  // Adding 128 to the foreground asks for blinking text.
  tk.PutText(38, 19, 15 + 128, 4, " blinking ");
  tk.PutText(2, 25, 0, 7, " Q ends   ! runs a command   B rings the bell ");
}

}  // namespace

int main() {
  // A program starts in the "C" locale, so the user's own is taken from the environment before the
  // console is built.
  std::setlocale(LC_ALL, "");
  int status = 0;
  try {
    quill::TerminalConsole console;
    quill::Toolkit tk(console);
    tk.InitScreen();
    tk.InitMouse();
    tk.InitWindows();
    DrawTestScreen(tk);
    quill::Capabilities caps = console.Caps();
    std::string capsText = "colours " + std::to_string(caps.colour ? caps.colours : 0) +
                           ", mouse " + (caps.mouse ? "yes" : "no");
    tk.PutText(2, 21, 7, 0, capsText);
    tk.PutText(2, 22, 10, 0, "Ready.");
    tk.HideCursor();
    std::string history;
    for (;;) {
      uint8_t k = tk.WaitKeyOrClick();
      if (k == 'Q') break;
      if (k == '!') {
        std::string out;
        // The command writes to both standard output and standard error. Output may arrive in
        // several chunks, so they are appended and shown only after the call.
        console.RunCommand("echo probe-output; echo probe-error >&2", ".",
                           [&out](std::string_view chunk) { out.append(chunk); });
        // The output gets a single screen row, so line ends become spaces.
        for (char& c : out) {
          if (c == '\n') c = ' ';
        }
        tk.ClearRow(24, 7, 0);
        tk.PutText(2, 24, 11, 0, "Command: " + out.substr(0, 60));
        // Skips the history below, so '!' is not listed as a key.
        continue;
      }
      if (k == 'B') tk.Bell();
      // The newest key goes in front, so the cut at 50 characters drops the oldest.
      history = std::to_string(k) + " " + history;
      if (history.size() > 50) history.resize(50);
      tk.ClearRow(22, 7, 0);
      tk.PutText(2, 22, 10, 0, "Last key: " + std::to_string(k));
      tk.ClearRow(23, 7, 0);
      tk.PutText(2, 23, 7, 0,
                 "Keys: " + history + "  right presses: " + std::to_string(tk.RightButtonPresses()));
    }
    console.Restore();
  } catch (const std::exception& e) {
    // The console is local to the try block, so it is already destroyed when this message is
    // printed.
    std::fprintf(stderr, "terminal_probe: %s\n", e.what());
    status = 1;
  }
  return status;
}
