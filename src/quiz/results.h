// The results screen that ends a quiz or a test: the grade as a bar chart
// beside the robot, with the pair of the lesson's grade comments that the
// grade chooses.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace quill {

// The share of right answers in tenths, to the nearest tenth, halves going
// up: 1 right of 4 gives 3, 3 of 4 gives 8, 2 of 3 gives 7. A wrong count
// above the question count counts as all wrong. `questions` must not be 0.
uint8_t Grade(uint8_t questions, uint8_t wrong);

// Shows the results of `questions` questions of which `wrong` were answered
// wrong, with the comments of s.GradeComments (entries 1..12, filled by the
// caller from its quiz or test):
// - the screen cleared in 14 on 0, the title "* * *  TEST  RESULTS  * * *",
//   the robot at column 5, rows 4 to 22;
// - a double frame 40,9 to 62,20 in 15 on 0 holding the scale 100 .. 10
//   (column 41, rows 10 to 19) and a bar of Grade rows standing on row 19
//   (columns 45 to 56 in 4, or 2 from grade 5 up, and 57 to 60 in 12, or 10);
// - comments k and k + 1 at column 40 on rows 7 and 22, in 14 on 0, with
//   k = 1, 3, 5, 7, 9, 11 for the grades 0, 1-2, 3-4, 5-6, 7-9, 10;
// - at grade 10 the cheer sound;
// then waits up to 50 seconds (TimedWait 50000 ms, 49.9 s): a key, which is
// read and thrown away, or the right button ends it at once. The screen is
// left as drawn; the colours are 14 on 0 and the cursor at column 1, row 4.
// With no questions nothing is shown and nothing waits.
void ShowResults(LessonState& s, uint8_t questions, uint8_t wrong);

}  // namespace quill
