// A test fixture for the present handlers: a real toolkit on a fake console,
// a lesson state on it, the screen cleared in white on black, and the screen
// read back as characters and attributes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "state/state.h"
#include "present/text.h"
#include "support/fake_console.h"
#include "toolkit/toolkit.h"

namespace quill::test {

class LessonFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    tk.InitScreen();
    SetColours(s, 7, 0);
    tk.ClearScreen();
  }

  // `len` characters of a row from column `col`, stopping at the screen edge.
  std::string Row(int row, int col = 1, int len = kScreenCols) const {
    std::string out;
    for (int c = col; c < col + len && c <= kScreenCols; ++c)
      out += static_cast<char>(tk.Screen().At(c, row).ch);
    return out;
  }
  int Attr(int col, int row) const { return tk.Screen().At(col, row).attr; }

  FakeConsole console;
  Toolkit tk{console};
  LessonState s{tk, "."};
};

}  // namespace quill::test
