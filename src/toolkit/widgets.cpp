// The menu widget and the list widget.
#include "toolkit/widgets.h"

namespace quill {

void MenuDefaults(MenuRecord& menu) { menu = MenuRecord{}; }

void ShowMenu(Toolkit& tk, const MenuRecord& menu, bool, int& choice, int& exitCode) {
  exitCode = 0;
  if (choice < 1 || choice > static_cast<int>(menu.items.size())) choice = 1;
  for (;;) {
    uint8_t k = tk.WaitKeyOrClick();
    if (k == key::Enter || k == key::LeftButton) return;
    if (k == key::Esc && menu.escEnds) {
      exitCode = 1;
      return;
    }
  }
}

void ListExitKeys(Toolkit& tk, std::vector<uint8_t> keys) {
  tk.ListWidget().exitKeys = std::move(keys);
}

ListResult ListSelect(Toolkit& tk, const std::vector<std::string>&, int) {
  ListResult r;
  r.key = tk.WaitKeyOrClick();
  return r;
}

}  // namespace quill
