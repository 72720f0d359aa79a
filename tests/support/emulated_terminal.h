// A terminal emulator (libvterm) fed with what the terminal host wrote, so a
// test can look at the cells, colours and modes a real terminal would show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace quill::test {

class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int cols);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void Feed(std::string_view bytes);

  // A cell as shown: its character (' ' for an empty cell), colour numbers
  // (-1 the terminal's default) and attributes.
  struct Look {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
  };
  Look At(int row, int col) const;  // 0-based
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  int Mouse() const { return mouse_; }  // 0: no mouse reporting
  // The bytes the terminal sends for the Up arrow (cursor key mode).
  std::string UpKey();

  // Called by the emulator when a mode changes (prop: a VTermProp).
  void SetProp(int prop, int value);

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_, cols_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int mouse_ = 0;
};

}  // namespace quill::test
