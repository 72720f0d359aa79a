// The screen library: "#GT" puts a named full screen from the lesson's
// library file (ScreensName with ".SCR") on the display.
#pragma once

#include <filesystem>

#include "state/state.h"

namespace quill {

// The "#G" family: "T" shows a library screen; other sub-letters do nothing.
void ScreenCommand(LessonState& s);
// "#GT": CurrentLine holds the rest of the line; the key is what follows its
// first comma (or all of it), upper-cased. A missing library, one of another
// kind or one that names more than 100 screens is reported and ends the
// chapter; a key that names no screen shows "That screen is not on file!".
void ShowLibraryScreen(LessonState& s);
// Copies screen k of the library at `path` to the display: all 2000 cells,
// nothing else (the cursor, the colours and the message window stay). A
// screen that does not lie whole in the file is run-time error 100.
void LoadLibraryScreen(LessonState& s, int k, const std::filesystem::path& path);

}  // namespace quill
