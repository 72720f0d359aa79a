// "#QM": branching questions and their jumps, each case played from the text
// and the compiled form of the same chapter.
#include <gtest/gtest.h>

#include "quiz/quiz.h"
#include "quiz_support.h"

namespace quill::test {
namespace {

// Plays `lines` in one form with the keys, and gives what the chapter wrote
// as text lines (each line of the chapter starts at column 1 of a row below
// the last; the "#C1" lines keep it so).
struct Played {
  std::vector<TextScreen> waits;
  TextScreen end;
  bool outOfKeys;
};

Played Play(Form form, const std::vector<std::string>& lines, std::initializer_list<FakeKey> keys) {
  LessonHarness h;
  h.Keys(keys);
  if (form == Form::Text) {
    h.RunText(lines);
  } else {
    h.RunCompiled(lines);
  }
  return {h.console.atWait, h.Screen(), h.ranOutOfKeys};
}

bool Shows(const TextScreen& sc, const std::string& text) {
  return ScreenDump(sc).find(text) != std::string::npos;
}

class Branch : public ::testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(BothForms, Branch, ::testing::Values(Form::Text, Form::Compiled),
                         FormName);

// One question laid out as lessons lay it out; the reader's choice decides
// which branch text is written.
const std::vector<std::string> kQuestion = {
    "@Q3",        "Which way?", "#QM,A,3,2", "Left", "Right",
    "@1",         "went left",  "#QM,C,3",
    "@2",         "went right", "#QM,C,3",
    "@C3",        "on we go",   "#X",
};

TEST_P(Branch, TheChoiceRunsItsBranch) {
  {
    Played p = Play(GetParam(), kQuestion, {key::Space, key::Enter});
    EXPECT_TRUE(Shows(p.end, "went right"));
    EXPECT_FALSE(Shows(p.end, "went left"));
    EXPECT_TRUE(Shows(p.end, "on we go"));
    // Two choices on rows 16 and 18, the labels " A." and " B." at column 3
    // in 0 on 7, the highlight in 15 on 4, the texts at column 7.
    ASSERT_FALSE(p.waits.empty());
    const TextScreen& w = p.waits.front();
    EXPECT_EQ(Chars(w, 3, 16, 8), " A. Left");
    EXPECT_EQ(Chars(w, 3, 18, 9), " B. Right");
    EXPECT_EQ(w.At(3, 16).attr, 0x4F);
    EXPECT_EQ(w.At(3, 18).attr, 0x70);
    EXPECT_EQ(w.At(7, 16).attr, 0x07);  // the current colours: 7 on 0 from the start
    EXPECT_EQ(Chars(w, 1, 25, 79),
              " Use SPACEBAR or MOUSE to move Cursor.  Press ENTER or MOUSE button to select. ");
    EXPECT_EQ(w.At(1, 25).attr, 0x4E);
    EXPECT_EQ(p.waits.back().At(3, 18).attr, 0x4F);
  }
  {
    Played p = Play(GetParam(), kQuestion, {key::Enter});
    EXPECT_TRUE(Shows(p.end, "went left"));
    EXPECT_FALSE(Shows(p.end, "went right"));
    EXPECT_TRUE(Shows(p.end, "on we go"));
  }
}

TEST_P(Branch, AskAgainJumpsBackToTheQuestion) {
  // The first answer asks again; the second goes on. "#QM,L" names question
  // 5 here: a compiled chapter uses the question of the last "#QM,A", a text
  // chapter the label written.
  const std::vector<std::string> lines = {
      "@Q3", "Which way?", "#QM,A,3,2", "Again", "Go",
      "@1",  "once more",  "#QM,L,3",
      "@2",  "#QM,C,3",
      "@C3", "done",       "#X",
  };
  Played p = Play(GetParam(), lines, {key::Enter, key::Down, key::Enter});
  EXPECT_FALSE(p.outOfKeys);
  EXPECT_EQ(p.waits.size(), 3u);
  EXPECT_TRUE(Shows(p.end, "done"));
}

TEST_P(Branch, LabelsAreReusedByLaterQuestions) {
  const std::vector<std::string> lines = {
      "@Q1", "#QM,A,1,2", "a", "b", "@1", "first one", "#QM,C,1", "@2", "first two", "#QM,C,1",
      "@C1",
      "@Q2", "#QM,A,2,2", "c", "d", "@1", "second one", "#QM,C,2", "@2", "second two", "#QM,C,2",
      "@C2", "end", "#X",
  };
  Played p = Play(GetParam(), lines, {key::Right, key::Enter, key::Enter});
  EXPECT_TRUE(Shows(p.end, "first two"));
  EXPECT_TRUE(Shows(p.end, "second one"));
  EXPECT_FALSE(Shows(p.end, "first one"));
  EXPECT_FALSE(Shows(p.end, "second two"));
  EXPECT_TRUE(Shows(p.end, "end"));
}

TEST_P(Branch, RowsByChoiceCount) {
  struct Case {
    int n;
    std::vector<int> rows;
  } cases[] = {{1, {16}}, {3, {16, 18, 20}}, {4, {17, 18, 19, 20}}, {5, {17, 18, 19, 20, 21}},
               {6, {16, 17, 18, 19, 20, 21}}, {9, {16, 17, 18, 19, 20, 21}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("choices " + std::to_string(c.n));
    std::vector<std::string> lines = {"@Q0", "#QM,A,0," + std::to_string(c.n)};
    for (int i = 1; i <= std::min(c.n, 6); ++i) lines.push_back("choice " + std::to_string(i));
    for (int i = 1; i <= std::min(c.n, 6); ++i) {
      lines.push_back("@" + std::to_string(i));
      lines.push_back("#X");
    }
    Played p = Play(GetParam(), lines, {key::Enter});
    ASSERT_FALSE(p.waits.empty());
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(Chars(p.waits.front(), 3, c.rows[i], 12),
                std::string(" ") + static_cast<char>('A' + i) + ". choice " + std::to_string(i + 1));
    }
  }
}

TEST_P(Branch, NoChoicesAskNothing) {
  Played p = Play(GetParam(), {"@Q0", "#QM,A,0,0", "goes on", "#X"}, {});
  EXPECT_TRUE(p.waits.empty());
  EXPECT_TRUE(Shows(p.end, "goes on"));
}

// The mouse and the arrows move the highlight with wrap-around; typed
// characters with the same codes do not.
TEST_P(Branch, HighlightMovesAndWraps) {
  struct Case {
    std::vector<FakeKey> keys;
    std::string chosen;
  } cases[] = {
      {{key::Up, key::Enter}, "went right"},           // back from the first wraps
      {{key::Down, key::Down, key::Enter}, "went left"},
      {{key::MouseDown, key::LeftButton}, "went right"},
      {{key::MouseLeft, key::Enter}, "went right"},
      {{key::MouseRight, key::MouseUp, key::Enter}, "went left"},
      {{Typed(130), Typed(200), key::Enter}, "went left"},  // é and ╚ move nothing
      {{Typed(130), key::Enter}, "went left"},              // é alone: no step back
      {{Typed(key::LeftButton), key::Down, key::Enter}, "went right"},  // à is no click
      {{'x', key::Tab, key::RightButton, key::Enter}, "went left"},
  };
  for (const Case& c : cases) {
    LessonHarness h;
    for (const FakeKey& k : c.keys) h.Keys({k});
    if (GetParam() == Form::Text) {
      h.RunText(kQuestion);
    } else {
      h.RunCompiled(kQuestion);
    }
    EXPECT_TRUE(Shows(h.Screen(), c.chosen)) << ScreenDump(h.Screen());
    EXPECT_FALSE(h.ranOutOfKeys);
  }
}

TEST(BranchText, AskAgainFindsTheLabelBeforeItAndGoOnOnlyAfter) {
  // "#QM,C,3" finds only an "@C3" after it: the one before is passed over
  // for good, and the chapter ends at the end of the file.
  Played p = Play(Form::Text, {"@C3", "#QM,C,3", "skipped", "#X"}, {});
  EXPECT_FALSE(Shows(p.end, "skipped"));
  // "#QM,L" reads from the top: "@Q4" stands before the command.
  Played back = Play(Form::Text, {"#QM,L,4", "@Q4", "found", "#X"}, {});
  EXPECT_TRUE(Shows(back.end, "found"));
}

TEST(BranchText, ALabelWithATrailingBlankDoesNotMatch) {
  Played p = Play(Form::Text, {"#QM,A,1,1", "only", "@1 ", "wrong label", "#X"}, {key::Enter});
  EXPECT_FALSE(Shows(p.end, "wrong label"));
  Played q = Play(Form::Text, {"#QM,A,1,1", "only", "@1 ", "skipped", "@1", "right label", "#X"},
                  {key::Enter});
  EXPECT_FALSE(Shows(q.end, "skipped"));
  EXPECT_TRUE(Shows(q.end, "right label"));
}

TEST(BranchCompiled, MissingTargetsEndTheChapter) {
  // Question 4 has no table entry for answer 2: offset 0 ends the chapter.
  Played p = Play(Form::Compiled, {"@Q4", "#QM,A,4,2", "a", "b", "@1", "one", "#X", "after", "#X"},
                  {key::Down, key::Enter});
  EXPECT_FALSE(Shows(p.end, "one"));
  EXPECT_FALSE(Shows(p.end, "after"));
  // A question number above 9 has no entry at all.
  Played q = Play(Form::Compiled, {"#QM,A,12,1", "a", "@1", "one", "#X"}, {key::Enter});
  EXPECT_FALSE(Shows(q.end, "one"));
}

// The question of the last "#QM,A" is kept when the next chapter opens: its
// "#QM,C" uses that question's entry of the new chapter's table.
TEST(BranchCompiled, TheQuestionIsCarriedAcrossChapters) {
  LessonHarness h;
  h.Keys({key::Enter});
  h.lesson.Write("first.bin", CompileForTest({"@Q7", "#QM,A,7,1", "pick", "@1", "#X"}));
  h.lesson.Write("second.bin",
                 CompileForTest({"#QM,C,2", "@C2", "wrong continuation", "#X", "@Q7",
                                 "@C7", "carried", "#X"}));
  h.s.FileName = "first";
  RunChapter(h.s);
  EXPECT_EQ(h.s.BranchQuestion, 7);
  h.s.FileName = "second";
  RunChapter(h.s);
  EXPECT_TRUE(Shows(h.Screen(), "carried"));
  EXPECT_FALSE(Shows(h.Screen(), "wrong continuation"));
}

}  // namespace
}  // namespace quill::test
