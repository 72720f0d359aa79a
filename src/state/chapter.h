// Chapter files: finding a chapter in its compiled or text form, the kind
// signature, reading script lines in either form, going back a page, and the
// two file error messages that every reader of lesson files reuses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/block.h"
#include "state/state.h"

namespace quill {

void LocateChapter(LessonState& s);
void CheckChapterKind(LessonState& s);
void OpenChapter(LessonState& s);
void OpenTextChapter(LessonState& s);
void OpenCompiledChapter(LessonState& s);
void ReadScriptLine(LessonState& s);
void ReadTextLine(LessonState& s);
void ReadCompiledLine(LessonState& s);
void PageBack(LessonState& s);
void CloseChapter(LessonState& s);

// When `name` matches only what is not a regular file in the lesson folder
// (a FIFO, a device, a folder), it counts as missing: a note for standard
// error says why (once per name).
void NoteNonRegular(LessonState& s, std::string_view name);

// Clears the screen, shows "ERROR - Unable to find the file NAME." for 10
// seconds (a fixed delay), clears the screen.
void ReportMissingFile(LessonState& s, std::string_view name);
// The same with "ERROR - The file is not in the correct format.".
void ReportBadFormat(LessonState& s);

// Opens a typed lesson file (menu, quiz, test...) named `fileName` in the
// lesson directory on DataFile and checks its signature: reports a missing
// file or a wrong kind (and sets ChapterDone); true when DataFile is open just
// behind the signature.
bool OpenTypedFile(LessonState& s, const std::string& fileName, std::string_view kind);

}  // namespace quill
