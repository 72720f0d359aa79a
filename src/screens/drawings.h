// The player's fixed character drawings: the figure of the reminder page,
// the small picture, the ornamental frame, the pointing hand and the two
// robots.
// Each is a table of rows of code page 437 characters, written row by row
// from its top-left corner.
#pragma once

#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace quill {

using Drawing = std::vector<std::string>;  // rows of code page 437 bytes

const Drawing& RememberFigure();  // 6 x 13, a figure with one arm raised
const Drawing& SmallPicture();    // 5 x 5, a cup with handles on a stand
const Drawing& OrnamentFrame();   // 9 x 77, a double frame with patterned ends
const Drawing& PointingHand();    // 7 rows of 6 to 25, a cuffed hand pointing right
const Drawing& RobotPicture();    // 19 rows of 27 to 29, a robot with a boxed head
const Drawing& SmallRobot();      // 12 rows of 8 to 11, the robot beside a typed question

// Writes the drawing with PutChars, its top-left corner at (col, row): the
// cells keep the colours they have.
void PutDrawing(Toolkit& tk, const Drawing& drawing, int col, int row);

}  // namespace quill
