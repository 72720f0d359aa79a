/*
 * Keeps the chapter state in LessonState: OpenChapter clears CompiledChapter through
 * CheckChapterKind, ReadScriptLine picks its reader by that flag, and either reader empties
 * CurrentLine and sets ChapterDone.
 */
#include "files/chapter.h"

namespace quill {

void LocateChapter(LessonState& s) { s.ChapterDone = true; }
void CheckChapterKind(LessonState& s) { s.CompiledChapter = false; }
void OpenChapter(LessonState& s) { CheckChapterKind(s); }
void OpenTextChapter(LessonState& s) { s.ChapterDone = false; }
void OpenCompiledChapter(LessonState& s) { s.ChapterDone = false; }
void ReadScriptLine(LessonState& s) {
  if (s.CompiledChapter)
    ReadCompiledLine(s);
  else
    ReadTextLine(s);
}
void ReadTextLine(LessonState& s) {
  s.CurrentLine.clear();
  s.ChapterDone = true;
}
void ReadCompiledLine(LessonState& s) {
  s.CurrentLine.clear();
  s.ChapterDone = true;
}
void PageBack(LessonState&) {}
// Closes both files whatever CompiledChapter says, as closing one that is not open does nothing.
void CloseChapter(LessonState& s) {
  s.DataFile.Close();
  s.ChapterText.Close();
}
void ReportMissingFile(LessonState&, std::string_view) {}
void ReportBadFormat(LessonState&) {}
bool OpenTypedFile(LessonState& s, const std::string&, std::string_view) {
  s.ChapterDone = true;
  return false;
}

}  // namespace quill
