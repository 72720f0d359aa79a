/*
 * Makes a new lesson folder from texts held in the program. StarterSources pairs file names with
 * the chapter and YAML constants and with the screen drawn by WelcomeImage; WriteStarterLesson
 * checks or makes the folder, writes those sources, then plans and runs the lesson's build over
 * them. The constants refer to one another by name, as the chapters do to the menu, quiz, test,
 * screen and glossary topic, so renaming one means changing the others. The YAML texts also have
 * to keep to the field names and limits of the YAML reader.
 */
#include "authoring/starter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "authoring/build.h"
#include "authoring/errors.h"

namespace quill::authoring {

namespace fs = std::filesystem;

namespace {

// The first chapter: the chapter menu is named here, and comes after it.
constexpr std::string_view kFirstChapter = R"(#MMENU
%
#EF
#TWelcome to your lesson
#C6,R6
This lesson was made by ~W~Iquillmark new~N, for you to change. Each
chapter is a plain text file (~W~I.chp~N); the menu, the quiz, the test,
the help topics, the glossary and the screen library are YAML sources
(~W~I.yaml~N) beside the files the player reads.

The chapter menu comes next: choose a chapter with the arrow keys and
~HEnter~N. ~HQUIT~N on the menu ends the lesson.

After an edit, ~W~Iquillmark build .~N in this folder builds what changed,
and ~W~Iquillmark lint .~N checks the whole lesson.
#W
#X
)";

// `|hyperword|` goes with the entry of that word in kGlossary, and `#GT,WELCOME` with the screen
// of that name in kScreens.
constexpr std::string_view kTextChapter = R"(%
#EF
#TText and words
#C6,R6
Lines of text are shown as they are written. A ~~ and a letter picks
a colour: ~Rred~N, ~Ggreen~N, ~Y~Iyellow~N; ~~N goes back to normal.

A word between two bars is a |hyperword|. It joins the bar at the
bottom of the page: choose it there and its topic opens from the
lesson's glossary.

This bar also has a ~HHELP~N button: it lists the lesson's help topics.
#WH
%
#EW
#TA small picture
#AC,20,10,14,0,A cup
#C32,R11
A picture stands anywhere on the page,
with its caption above it.
#WP
%
#EW
#TA screen from the library
#C6,R6
The screen library keeps whole screens drawn beforehand. Press
~HEnter~N and the screen named WELCOME covers the display.
#W
#GT,WELCOME
#W
#X
)";

// ANIMALS and PLANETS go with animals.yaml and planets.yaml in StarterSources.
constexpr std::string_view kQuestionsChapter = R"(%
#EW
#TA matching quiz
#C6,R6
First a matching quiz: pick an animal on the left, then its sound on
the right. Each answer is final; the results follow the last one.
#W
#QT,Q,ANIMALS
%
#EW
#TA test
#C6,R6
Next a multiple-choice test: one question a screen, two tries each.
#W
#QT,T,PLANETS
#EW
#TA typed answer
#QQ,R,2
Which is the largest planet
circling the Sun?
Jupiter.
jupiter
#C6,R23
A typed answer is right when it holds a keyword, in any case.
#W
#X
)";

// The `chapter` values are TEXT.chp and QUESTION.chp without the extension. ParseMenu allows 40
// characters for the title and each heading, 30 for a caption and 12 for a chapter.
constexpr std::string_view kMenu = R"(# The chapter menu ("#MMENU" in the first chapter names it).
# quillmark build . builds MENU.MNU from it.
kind: menu
title: "Your lesson"
headings: ["Choose a chapter", "and press Enter"]
colours:
  title: [15, 4]
  page: 1
  highlight: [15, 4]
  item: 14
  box: 1
  frame: 11
frame_style: 7
items:
  - {caption: "Text, words and help", chapter: "TEXT"}
  - {caption: "Questions", chapter: "QUESTION"}
)";

// `comments` takes exactly twelve entries of at most 20 characters, or ParseComments refuses the
// source; "Every sound matched." uses all 20.
constexpr std::string_view kQuiz = R"(# The matching quiz of QUESTION.chp ("#QT,Q,ANIMALS").
kind: quiz
title: "Animal sounds"
marking: 3
intro_column: 5
intro: ["Pick an animal on the left, then the sound it makes."]
question_column: 8
answer_column: 44
pairs:
  - {question: "Dog", answer: "Woof"}
  - {question: "Cat", answer: "Miaow"}
  - {question: "Cow", answer: "Moo"}
comments: ["Not one right.", "Listen again!", "A start.", "Keep trying.",
           "Getting there.", "Try once more.", "Good work.", "Most were right.",
           "Very good!", "Nearly all right.", "Perfect!", "Every sound matched."]
)";

// A hint is optional both for the whole test and for each question, so the second question does
// without one. The comments are bound by the same limits as those of the quiz.
constexpr std::string_view kTest = R"(# The multiple-choice test of QUESTION.chp ("#QT,T,PLANETS").
kind: test
title: "The planets"
marking: 2
hint:
  width: 40
  lines: ["Move to an answer and press Enter.",
          "Choose HINT for a clue."]
questions:
  - lines: ["Which planet is closest to the Sun?"]
    choices: ["Mercury", "Venus", "Mars"]
    hint: {width: 34, lines: ["It is also the smallest planet."]}
  - lines: ["Which planet has the brightest rings?"]
    choices: ["Saturn", "Jupiter", "Neptune"]
comments: ["Not one right.", "Read on and retry.", "A start.", "Keep trying.",
           "Getting there.", "Try once more.", "Good work.", "Most were right.",
           "Very good!", "Nearly all right.", "Perfect!", "A planet expert."]
)";

// Each line of a block becomes one line of the topic. Height and width are left out, so
// ParseTopics works them out from the lines.
constexpr std::string_view kHelp = R"(# The help topics that HELP on a pause bar lists; built as $yk.hlp.
kind: help
entries:
  - word: Moving along the bar
    text: |
      The bar at the bottom of a page holds the buttons.
      Left and Right move the highlight, Enter chooses.
  - word: The buttons
    text: |
      CONTINUE  goes on to the next page.
      PAGEBACK  shows the page before this one again.
      HELP      opens this list of topics.
      QUIT      ends the chapter.
)";

constexpr std::string_view kGlossary = R"(# The glossary: one topic for each hyperword; built as $yk.hyp.
kind: hypertext
entries:
  - word: hyperword
    text: |
      A hyperword is a word of the page that explains
      itself: choose it on the bar and this topic opens.
)";

// `image` names the file that StarterSources adds beside this one; ParseScreens refuses it unless
// it has exactly the size of one screen.
constexpr std::string_view kScreens = R"(# The screen library; built as SCREENS.SCR. welcome.img is one screen:
# 2000 cells of a character byte (code page 437) and an attribute byte,
# row by row.
kind: screens
screens:
  - {name: "WELCOME", image: "welcome.img"}
)";

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The library's one screen: a double frame on blue, with two lines in it.
Bytes WelcomeImage() {
  // 2000 cells of two bytes. `put` counts columns and rows from 0: cell (79, 24) has its character
  // at (24 * 80 + 79) * 2 = 3998 and its attribute at 3999, the last byte.
  Bytes img(4000);
  auto put = [&](int col, int row, uint8_t ch, uint8_t attr) {
    const size_t at = static_cast<size_t>(row * 80 + col) * 2;
    img[at] = ch;
    img[at + 1] = attr;
  };
  // The whole screen is filled first, since the frame and the texts go over it. In 0x1F and 0x1E
  // the high digit is the blue background, the low one white or yellow.
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) put(col, row, ' ', 0x1F);
  for (int col = 1; col < 79; ++col) {
    put(col, 0, 205, 0x1E);
    put(col, 24, 205, 0x1E);
  }
  for (int row = 1; row < 24; ++row) {
    put(0, row, 186, 0x1E);
    put(79, row, 186, 0x1E);
  }
  put(0, 0, 201, 0x1E);
  put(79, 0, 187, 0x1E);
  put(0, 24, 200, 0x1E);
  put(79, 24, 188, 0x1E);
  auto centred = [&](int row, std::string_view text, uint8_t attr) {
    // A text of 25 characters starts at column (80 - 25) / 2 = 27. Texts have to be ASCII and at
    // most 80 long: their bytes are stored unconverted, and a longer one would start left of the
    // row.
    const int col = (80 - static_cast<int>(text.size())) / 2;
    for (size_t i = 0; i < text.size(); ++i) put(col + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attr);
  };
  centred(11, "A screen from the library", 0x1E);
  centred(13, "Draw your own, or change this one in welcome.img", 0x1F);
  return img;
}

}  // namespace

std::vector<StarterFile> StarterSources() {
  return {
      {"$yk.chp", Text(kFirstChapter)},   {"TEXT.chp", Text(kTextChapter)},
      {"QUESTION.chp", Text(kQuestionsChapter)}, {"menu.yaml", Text(kMenu)},
      {"animals.yaml", Text(kQuiz)},      {"planets.yaml", Text(kTest)},
      {"help.yaml", Text(kHelp)},         {"glossary.yaml", Text(kGlossary)},
      {"screens.yaml", Text(kScreens)},   {"welcome.img", WelcomeImage()},
  };
}

std::vector<fs::path> WriteStarterLesson(const fs::path& dir) {
  std::error_code ec;
  struct stat st {};
  // lstat reports a link as a link, so a link to a folder is refused as not being one.
  if (::lstat(dir.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) FailInFile(DisplayName(dir), "exists and is not a folder");
    // With `ec` given, is_empty answers false when it cannot read the folder, which is then
    // refused as well.
    if (!fs::is_empty(dir, ec))
      FailInFile(DisplayName(dir), "is not empty; a new lesson goes into a new or an empty folder");
  } else if (errno != ENOENT) {
    // ENOENT means that nothing has this name yet, which leads on to mkdir. That makes one level
    // only, so a missing parent folder is an error.
    FailInFile(DisplayName(dir), std::string("cannot be looked at: ") + std::strerror(errno));
  } else if (::mkdir(dir.c_str(), 0777) != 0) {
    FailInFile(DisplayName(dir), std::string("cannot be made: ") + std::strerror(errno));
  }
  std::vector<fs::path> written;
  for (const auto& f : StarterSources()) {
    WriteOutputFile(dir / f.name, f.data, {});
    written.push_back(dir / f.name);
  }
  // The plan is made from the folder itself, so the sources have to be on disk by now. Built files
  // follow the sources in `written`.
  for (const auto& item : PlanLessonBuild(dir)) {
    WriteOutputStream(item.output, item.produce, item.inputs);
    written.push_back(item.output);
  }
  return written;
}

}  // namespace quill::authoring
