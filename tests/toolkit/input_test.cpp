// Start-up, presenting the screen before input and waits, and sound.
#include <gtest/gtest.h>

#include "toolkit/screen_text.h"

namespace quill::test {
namespace {

TEST(ToolkitStartTest, InitReadsTheHostsCapabilitiesAndSetsTheListWidget) {
  struct Case {
    bool colour, mouse;
    uint8_t box, item, highlight;
  };
  const Case cases[] = {{true, true, 0x1E, 0x17, 0x4F}, {false, false, 0x0F, 0x07, 0x70}};  // highlight in reverse video
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour ? "colour" : "monochrome");
    FakeConsole con;
    con.caps.colour = c.colour;
    con.caps.mouse = c.mouse;
    // Starts above 0 so that the check below proves a reset took place.
    con.rightPresses = 3;
    Toolkit tk(con);
    tk.InitScreen();
    tk.InitMouse();
    tk.InitWindows();
    tk.InitListWidget();
    EXPECT_EQ(tk.IsColourAdapter(), c.colour);
    EXPECT_EQ(tk.MousePresent(), c.mouse);
    EXPECT_EQ(con.rightPresses, 0) << "the mouse is reset";
    EXPECT_EQ(tk.ListWidget().boxAttr, c.box);
    EXPECT_EQ(tk.ListWidget().itemAttr, c.item);
    EXPECT_EQ(tk.ListWidget().highlightAttr, c.highlight);
    EXPECT_EQ(tk.ListWidget().exitKeys, (std::vector<uint8_t>{13, 133}));
    EXPECT_EQ(tk.Screen().At(40, 12), (Cell{' ', 0x07}));
  }
}

TEST(ToolkitInputTest, EveryInputCheckAndWaitShowsTheScreenFirst) {
  struct Check {
    const char* name;
    std::function<void(Toolkit&)> f;
  };
  const Check checks[] = {
      {"KeyPressed", [](Toolkit& t) { (void)t.KeyPressed(); }},
      {"WaitKeyOrClick", [](Toolkit& t) { (void)t.WaitKeyOrClick(); }},
      {"RightButtonPresses", [](Toolkit& t) { (void)t.RightButtonPresses(); }},
      {"Delay", [](Toolkit& t) { t.Delay(10); }},
  };
  for (const Check& ch : checks) {
    SCOPED_TRACE(ch.name);
    RecordingConsole con;
    // The check runs three times below and WaitKeyOrClick takes one key each time, so three keys
    // keep it from running out.
    con.keys = {'a', 'b', 'c'};
    Toolkit tk(con);
    tk.InitScreen();
    // Shows the first full frame, so that the later counts measure only what the check itself
    // presents.
    tk.Flush();
    ASSERT_EQ(con.presents, 1);
    EXPECT_EQ(con.frames[0].damaged, (1u << kScreenRows) - 1) << "first frame is whole";

    tk.PutText(1, 3, 7, 0, "x");
    tk.PutText(1, 7, 7, 0, "y");
    ch.f(tk);
    ASSERT_EQ(con.presents, 2);
    // Bit r - 1 stands for row r: rows 3 and 7 set bits 2 and 6, together 0x44.
    EXPECT_EQ(con.frames[1].damaged, (1u << 2) | (1u << 6)) << "only the changed rows";
    EXPECT_EQ(con.shown.At(1, 7).ch, 'y');

    // Nothing changed: nothing to show.
    ch.f(tk);
    // The count stays at 2, so a loop that polls for keys does not redraw an unchanged screen.
    EXPECT_EQ(con.presents, 2);
    // A cursor change alone is shown.
    tk.MoveCursor(9, 9);
    ch.f(tk);
    EXPECT_EQ(con.presents, 3);
    EXPECT_EQ(con.shown.Cursor().col, 9);
  }
}

TEST(ToolkitInputTest, KeysTypeAheadAndMouseGoThroughTheConsole) {
  FakeConsole con;
  Toolkit tk(con);
  tk.InitScreen();
  con.keys = {key::MouseUp, 'k'};
  EXPECT_TRUE(tk.KeyPressed());
  // Events come out in the order they were queued, mouse movement included.
  EXPECT_EQ(tk.WaitKeyOrClick(), key::MouseUp);
  EXPECT_EQ(tk.WaitKeyOrClick(), 'k');
  EXPECT_FALSE(tk.KeyPressed());
  con.keys = {key::LeftButton};
  EXPECT_FALSE(tk.KeyPressed()) << "mouse events are not keys";
  con.keys = {'a', key::RightButton};
  con.rightPresses = 2;
  EXPECT_EQ(tk.RightButtonPresses(), 2);
  tk.ResetMouse();
  EXPECT_EQ(tk.RightButtonPresses(), 0);
  // Only the button event has left the queue. What was typed survives a mouse reset and goes only
  // with ClearTypeAhead.
  ASSERT_EQ(con.keys.size(), 1u);
  EXPECT_EQ(con.keys.front().code, 'a');
  tk.ClearTypeAhead();
  EXPECT_TRUE(con.keys.empty());
}

TEST(ToolkitSoundTest, AlertToneAndTimeGoThroughTheConsole) {
  FakeConsole con;
  Toolkit tk(con);
  tk.InitScreen();
  // The fake clock moves only as the toolkit waits, so the times are exact: 800 Hz at 1000, 600 Hz
  // 150 ms later, and silence (0 Hz) after another 100 ms, at 1250.
  con.now = 1000;
  tk.AlertTone();
  ASSERT_EQ(con.tones.size(), 3u);
  EXPECT_EQ(con.tones[0].t, 1000);
  EXPECT_EQ(con.tones[0].hz, 800);
  EXPECT_EQ(con.tones[1].t, 1150);
  EXPECT_EQ(con.tones[1].hz, 600);
  EXPECT_EQ(con.tones[2].t, 1250);
  EXPECT_EQ(con.tones[2].hz, 0);
  EXPECT_EQ(tk.NowMs(), 1250);
  tk.Sound(100);
  tk.NoSound();
  tk.Bell();
  // Sound and NoSound added entries 3 and 4. The bell is recorded in its own list, so the last
  // tone is still the silence from NoSound.
  EXPECT_EQ(con.tones.back().hz, 0);
  EXPECT_EQ(con.tones[3].hz, 100);
  EXPECT_EQ(con.bells.size(), 1u);
}

}  // namespace
}  // namespace quill::test
