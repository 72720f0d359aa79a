// Help and hypertext topics, opened from the pause bar: the HELP button lists
// the help file's topics and shows the chosen one; a hyperword stop shows the
// hypertext file's topic for the word, or says that it is not defined.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.h"

namespace quill {

// What one help or hypertext action knows of its file.
struct TopicIndex {
  std::string fileName;  // base name and extension, at most 12 characters
  std::string kind;      // "HLP" or "HYP"
  std::filesystem::path path;  // where the file was found
  std::vector<std::string> words;   // in file order, each up to 30 characters
  std::vector<int32_t> positions;   // the topic of each word
  int found = 0;                    // the entry looked up, 1-based; 0 for none
};

// The rectangle of a topic window, frame included, before it is fitted to
// the screen.
struct TopicWindow {
  int x1, y1, x2, y2;
};
TopicWindow LayOutTopicWindow(int height, int width);

// Kind 1 opens the help list, kind 2 looks SelectedWord up in the hypertext
// file; any other kind does nothing. A missing file or one of the wrong kind
// (or with too many entries) is reported and sets BarDone.
void OpenTopicFile(LessonState& s, int kind);
// Fills the index from the file its name and kind give; on failure reports,
// sets BarDone and gives false.
bool ReadTopicIndex(LessonState& s, TopicIndex& index);
void ShowHelp(LessonState& s, TopicIndex& index);
void LookUpHyperword(LessonState& s, TopicIndex& index);
// Shows the topic at `position` in a framed window over the page and waits
// for Enter, Esc or a mouse button; the page comes back afterwards.
void ShowTopic(LessonState& s, int32_t position, const TopicIndex& index);

}  // namespace quill
