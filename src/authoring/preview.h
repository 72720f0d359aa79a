// quillmark preview: a contact sheet of a whole lesson. The lesson is played
// headless by the player (a child process, never linked in), stopped at
// every wait for the reader, answered with the first sensible choice, and
// each page kept as a picture.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/snapshots.h"
#include "toolkit/cell_font.h"

namespace quill::authoring {

struct PreviewOptions {
  std::filesystem::path player;  // the quillplay binary
  std::filesystem::path outDir;  // where the pictures and index.html go
  const CellFont* font = nullptr;
  int maxPages = 500;  // a lesson longer than this is cut there, and says so
};

struct PreviewPage {
  std::string chapter;  // the chapter the page belongs to, or the menu's title
  int page = 0;         // 1, 2... within the chapter; 0 for a chapter menu
  bool closing = false;  // the lesson's closing screen
  std::string picture;  // the PNG's name in the output directory
  ScreenCells cells;
};

struct PreviewResult {
  std::filesystem::path lesson;
  std::filesystem::path sheet;  // its index.html
  std::vector<PreviewPage> pages;
  bool ended = false;  // played to its end
  bool loops = false;  // came back to a page with the same screen
  std::string note;    // why it stopped, when it did not end
};

// Plays the lesson through and writes a PNG per page and index.html into
// options.outDir (made when missing).
PreviewResult PreviewLesson(const std::filesystem::path& lesson, const PreviewOptions& options);

// Previews several lessons at once, `jobs` at a time, each into a folder of
// options.outDir named after it, and writes an index of the lessons there.
std::vector<PreviewResult> PreviewLessons(const std::vector<std::filesystem::path>& lessons,
                                          const PreviewOptions& options, int jobs);

}  // namespace quill::authoring
