// The "#A" family: reminder pages, notes framed beside the robot, beside the
// pointing hand or inside the ornamental frame, the small captioned picture
// and big letters.
#pragma once

#include <string_view>

#include "state/state.h"

namespace quill {

// "#A": the sub-letter, then everything up to and including the first comma
// of the line is removed; R, H, P, L, C and B run their page, any other
// letter nothing. The colours are NormalColours afterwards, in every case.
void RunPictureCommand(LessonState& s);

// The notes: "#AR,flag,n", "#AH,flag,n", "#AP,flag,n" and "#AL,n[,fg,bg]";
// each clears rows 4 to 25, draws its picture and frame and writes the next
// n script lines centred vertically in the frame (R, H, P centre each line
// when the flag is 1, L always). A line that falls outside rows 1 to 25 is
// read and not drawn.
void ShowRememberNote(LessonState& s);
void ShowRobotNote(LessonState& s);
void ShowPointerNote(LessonState& s);
void ShowFramedNote(LessonState& s);
// "#AC,x,y[,fg,bg[,caption]]": the small picture at (x, y) as plain message
// output, the caption centred above it; the cursor then at (x, y + 6).
void ShowSmallPicture(LessonState& s);
// "#AB,n[,fg,bg]": the next n (at most 3) script lines in big letters.
void ShowBigLetters(LessonState& s);
// The first 10 characters of `line`, eight cells high from row origin + 1,
// centred across the screen; markup is drawn like any other character.
void DrawBigLine(LessonState& s, std::string_view line, int origin);

}  // namespace quill
