// What the terminal can do, read from its terminfo description: the strings
// the screen encoder and the host send (padding removed: every terminal we
// drive is a fast pseudo-terminal or console that ignores it) and the flags
// and numbers that decide how the screen is written.
#pragma once

#include <string>

namespace quill {

struct TermInfo {
  std::string name;
  // Cursor movement; the parameterised ones are formats for Param.
  std::string cup, hpa, vpa, cuf1, cuf, cub1, cub, cud1, cud, cuu1, cuu, cr;
  std::string clear, el;
  // Attributes and colours (setaf and setab are formats).
  std::string sgr0, bold, blink, rev, smacs, rmacs, enacs, acsc, setaf, setab;
  // Modes.
  std::string smcup, rmcup, rmkx, civis, cnorm, smam, bel;
  std::string kmous;
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... but only when the next character comes
  bool bce = false;   // erasing fills with the current background colour
  bool msgr = false;  // the cursor may move while attributes are on
  int colors = 0;

  // A format with its parameters filled in.
  static std::string Param(const std::string& format, int a);
  static std::string Param(const std::string& format, int a, int b);
};

// Reads the description of the terminal type in TERM for the terminal on
// `fd`. Throws std::runtime_error, with a message for the reader, when TERM
// is unset, unknown, or names a terminal that cannot address the cursor.
TermInfo LoadTermInfo(int fd);

// Frees what LoadTermInfo set up in the terminal library.
void FreeTermInfo();

}  // namespace quill
