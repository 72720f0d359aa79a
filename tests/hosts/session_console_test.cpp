// The recording's items: each event written as the key-script item that
// gives it back, same KeyCode and same source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/common/session_console.h"
#include "hosts/headless/key_script.h"

namespace quill {
namespace {

TEST(SessionConsole, EveryEventIsWrittenAsTheItemThatGivesItBack) {
  int named = 0;
  for (InputSource source : {InputSource::Character, InputSource::Key, InputSource::Mouse}) {
    for (int code = 0; code < 256; ++code) {
      const InputEvent event{static_cast<uint8_t>(code), source};
      const std::string item = ScriptItemOf(event);
      // Every typed character and every mouse code has an item; of the
      // extended keys, those the script language names.
      if (source == InputSource::Character || (source == InputSource::Mouse && code >= 128 && code <= 133)) {
        EXPECT_FALSE(item.empty()) << code;
      }
      if (item.empty()) continue;
      ++named;
      SCOPED_TRACE(item);
      const std::vector<ScriptItem> items = ParseKeyScript(item + "\n");
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].code, code);
      EXPECT_EQ(items[0].source, source);
    }
  }
  EXPECT_EQ(named, 256 + 20 + 6);
}

TEST(SessionConsole, TheScreensTextAndWhatCanBeDone) {
  TextScreen screen;
  screen.Set(3, 2, Cell{'H', 7});
  screen.Set(4, 2, Cell{'i', 7});
  screen.Set(1, 5, Cell{201, 7});  // ╔
  screen.Set(1, 9, Cell{'x', 7});
  EXPECT_EQ(ScreenTextOf(screen), "  Hi\n\n\xE2\x95\x94\n\nx\n");
  EXPECT_EQ(WhatYouCanDo({WaitKind::PauseBar, {"  HELP  ", " CONTINUE "}, 1}), "Buttons: HELP, CONTINUE (lit)");
  EXPECT_EQ(WhatYouCanDo({WaitKind::Menu, {"One", "QUIT"}, 0}), "Menu: One (highlighted), QUIT");
  EXPECT_EQ(WhatYouCanDo({WaitKind::Line, {}, -1}), "Type your answer and press Enter.");
  EXPECT_EQ(WhatYouCanDo({WaitKind::Key, {}, -1}), "Press a key to go on.");
}

}  // namespace
}  // namespace quill
