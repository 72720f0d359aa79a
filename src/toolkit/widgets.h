// The menu widget (chapter menu), the list widget (help topics), and the keys
// of a highlight walked over a row of stops. They act on an input only as
// its KeyCode names it (InputEvent::IsNamed): a typed é is never the mouse.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace quill {

constexpr int kMenuMaxItems = 30;

struct MenuRecord {
  std::string title1;  // up to 40 characters
  std::string title2;  // up to 40 characters
  std::vector<std::string> items;  // up to 30 items of up to 40 characters
  int columns = 1;
  int prefixStyle = 0;  // 0: no prefixes, no letter or number keys
  int left = 0;         // 0 centres the box
  int top = 10;
  int boxStyle = 1;     // 0..9
  int highlightFg = 15, highlightBg = 4;
  int itemFg = 7;
  int windowBg = 1;
  int boxFg = 14;
  int margin = 3;
  bool escEnds = false;
  // Called with every input that the menu does not handle itself (a typed
  // é included); none when empty.
  std::function<void(const InputEvent&)> keyHook;
};

void MenuDefaults(MenuRecord& menu);

// Shows the menu and runs it until a choice. `choice` gives the item lit
// first (1-based) and returns the chosen one; `exitCode` is 0 when chosen,
// 1 when left by Esc. With closeAfter false the box stays on the screen.
void ShowMenu(Toolkit& tk, const MenuRecord& menu, bool closeAfter, int& choice,
              int& exitCode);

// The keys that end ListSelect with a choice, each as its KeyCode names it
// (key::LeftButton from the mouse only).
void ListExitKeys(Toolkit& tk, std::vector<uint8_t> keys);

struct ListResult {
  uint8_t key = 0;  // the KeyCode that ended the list
  int index = 1;    // the highlighted item, 1-based
};

// Shows `items` (each up to itemLength characters) in a list box from row 7
// and runs it until an exit key, Esc or the right button. The box stays on
// the screen.
ListResult ListSelect(Toolkit& tk, const std::vector<std::string>& items,
                      int itemLength);

// What an input does to a highlight walked over a row of stops (the pause
// bar, the labels of a quiz): Left, Up and the mouse moving up or left step
// back; Right, Down, Space and the mouse moving down or right step forward;
// Enter and the left button choose; anything else, a typed é or ╚ included,
// does nothing.
enum class StopStep : uint8_t { None, Back, Forward, Choose };
StopStep StopStepOf(const InputEvent& in);

// Point and click: what a mouse event does to choices that stand on the
// screen, each at a row from a first to a last column.
struct ChoiceSpot {
  int row = 0, col1 = 0, col2 = 0;
};
enum class Pointed : uint8_t {
  NotPointing,  // classic mouse, or not a mouse motion or left click: as ever
  Nothing,      // motion, or a click beside every choice: does nothing
  Chosen,       // a left click on a choice: `index` (0-based) is chosen
};
Pointed PointedAt(const Toolkit& tk, const InputEvent& in, const std::vector<ChoiceSpot>& spots,
                  int& index);

}  // namespace quill
