/*
 * Looks up a key from the command line among the library's screen names and copies the matching
 * image to the display. The file is opened twice: once to read the names, then again, after being
 * closed, to load the screen by its 1-based number. Both passes go through the same signature
 * check, but only a failure in the first ends the chapter.
 */
#include "screens/library.h"

#include <string>
#include <vector>

#include "state/chapter.h"
#include "files/screen_library.h"
#include "present/timing.h"
#include "toolkit/text.h"

namespace quill {
namespace {

constexpr int32_t kNotOnFileWaitMs = 20000;

// Opens the library on `file` and checks its signature: false, with the
// report shown, when it is missing or of another kind.
bool OpenLibrary(LessonState& s, ByteFile& file, const std::string& fileName, std::filesystem::path& path) {
  auto found = s.folder.Find(s.dir, fileName);
  if (!found) {
    NoteNonRegular(s, fileName);
    ReportMissingFile(s, fileName);
    return false;
  }
  path = *found;
  file.Open(path);
  BlockReader r(file);
  try {
    r.Signature(kind::Screens, "screen library");
  } catch (const BadBlock&) {
    file.Close();
    ReportBadFormat(s);
    return false;
  }
  return true;
}

}  // namespace

void ScreenCommand(LessonState& s) {
  if (s.CurrentLine.empty()) return;
  const char sub = s.CurrentLine.front();
  s.CurrentLine.erase(0, 1);
  if (sub == 'T') ShowLibraryScreen(s);
}

void ShowLibraryScreen(LessonState& s) {
  std::string& key = s.CurrentLine;
  const size_t comma = key.find(',');
  // Only the first comma counts: "1,a,b" gives the key "A,B". `key` refers to CurrentLine, so the
  // line itself is changed.
  if (comma != std::string::npos) key.erase(0, comma + 1);
  key = ToUpperText(key);

  const std::string fileName = s.ScreensName + ".SCR";
  ByteFile file;
  std::filesystem::path path;
  if (!OpenLibrary(s, file, fileName, path)) {
    s.ChapterDone = true;
    return;
  }
  std::vector<std::string> names;
  try {
    BlockReader r(file);
    names = ReadScreenNames(r);
  } catch (const BadBlock&) {
    file.Close();
    ReportBadFormat(s);
    s.ChapterDone = true;
    return;
  }
  file.Close();

  int match = 0;
  // The search does not stop at a hit, so of duplicate names the last one wins; 0 is left to mean
  // no match.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) match = static_cast<int>(i) + 1;
  if (match > 0) {
    LoadLibraryScreen(s, match, path);
    return;
  }
  s.tk.MessageWriteLine("That screen is not on file!");
  TimedWait(s, kNotOnFileWaitMs);
}

void LoadLibraryScreen(LessonState& s, int k, const std::filesystem::path& path) {
  // The library is opened afresh and checked again; a failure here is
  // reported but leaves the chapter running.
  ByteFile file;
  std::filesystem::path found;
  if (!OpenLibrary(s, file, path.filename().string(), found)) return;
  BlockReader r(file);
  // The count is read only to move past it, to where ReadLibraryScreen starts.
  r.Byte("the screen count");
  const Bytes image = ReadLibraryScreen(r, k, "");
  file.Close();
  TextScreen& screen = s.tk.Screen();
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      // Cells lie row by row, two bytes each: column 1 of row 2 is at 2 * 80 = 160, and the last
      // cell starts at 3998.
      const size_t at = 2 * static_cast<size_t>((row - 1) * kScreenCols + (col - 1));
      screen.Set(col, row, Cell{image[at], image[at + 1]});
    }
}

}  // namespace quill
