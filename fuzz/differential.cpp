// A text chapter and its compiled form play alike: the same snapshots,
// sounds and commands, the same end. PAGEBACK is taken out of the pause bars
// first, since the two forms go back a page by different rules. A compiled
// chapter that ran an embedded block as script (a menu whose bytes read as
// a host command) shows here as a run event the text form does not have.
#include <cstdio>
#include <string>

#include "authoring/chapter.h"
#include "authoring/errors.h"
#include "files/menu_file.h"
#include "files/quiz_file.h"
#include "fuzz_support.h"

namespace {

// Rewrites every line that starts with "#W" so that its pause bar does not
// offer PAGEBACK: layouts 5 to 8 (1 + 2 per N + 1 per H + 4 per P) lose
// letters until they fall below 5.
std::string WithoutPageBack(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string out;
  out.reserve(in.size());
  size_t pos = 0;
  while (pos < in.size()) {
    size_t end = in.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = in.size();
    std::string line = in.substr(pos, end - pos);
    if (line.compare(0, 2, "#W") == 0) {
      auto layout = [&] {
        int n = 1;
        for (size_t i = 2; i < line.size(); ++i)
          n += line[i] == 'N' ? 2 : line[i] == 'H' ? 1 : line[i] == 'P' ? 4 : 0;
        return n;
      };
      while (layout() >= 5 && layout() <= 8) {
        for (char drop : {'P', 'N', 'H'}) {
          const size_t at = line.find(drop, 2);
          if (at != std::string::npos) {
            line.erase(at, 1);
            break;
          }
        }
      }
    }
    out += line;
    pos = end;
    while (pos < in.size() && (in[pos] == '\r' || in[pos] == '\n')) out += in[pos++];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill::fuzz;
  namespace qa = quill::authoring;
  const std::string text = WithoutPageBack(data, size);

  ClearLesson();
  quill::MenuData menu;
  menu.title = "Fuzz";
  menu.items = {{"First", "A"}, {"Second", "B"}};
  const quill::Bytes menuBytes = quill::MenuFileBytes(menu);
  PutFile("FUZZ.MNU", menuBytes.data(), menuBytes.size());
  quill::QuizData quiz;
  quiz.title = "Quiz";
  quiz.pairs = {{"Dog", "Woof"}, {"Cat", "Miaow"}};
  const quill::Bytes quizBytes = quill::QuizFileBytes(quiz);
  PutFile("FUZZ.QIZ", quizBytes.data(), quizBytes.size());
  quill::TestData test;
  test.title = "Test";
  test.questions = {{{"2 + 2 ="}, {"4", "5"}}, {{"#Uecho"}, {"#X", "#W"}}};
  const quill::Bytes testBytes = quill::TestFileBytes(test);
  PutFile("FUZZ.TST", testBytes.data(), testBytes.size());
  PutFile("A.chp", "Chapter A\n#W\n#X\n");
  PutFile("B.chp", "Chapter B\n#X\n");

  qa::CompileResult compiled;
  try {
    compiled = qa::CompileChapter(quill::Bytes(text.begin(), text.end()), "$yk.chp", LessonDir());
  } catch (const qa::AuthoringError&) {
    return 0;
  }
  PutFile("$yk.chp", text);
  const std::string asText = Play();
  std::filesystem::remove(LessonDir() / "$yk.chp");
  PutFile("$yk.bin", compiled.bytes.data(), compiled.bytes.size());
  const std::string asCompiled = Play();
  // A chapter that loops without waiting is stopped once the lines go by
  // without the clock moving; the forms count their lines differently (the
  // text form reads its way to a label, the compiled one seeks), so where in
  // the loop each stops is not compared: only that both loop.
  auto stalled = [](const std::string& out) { return out.find("\"label\":\"no-progress\"") != std::string::npos; };
  if (stalled(asText) && stalled(asCompiled)) return 0;
  if (asText != asCompiled) {
    size_t at = 0;
    while (at < asText.size() && at < asCompiled.size() && asText[at] == asCompiled[at]) ++at;
    const size_t from = asText.rfind('\n', at) == std::string::npos ? 0 : asText.rfind('\n', at) + 1;
    std::fprintf(stderr, "the two forms differ from byte %zu:\ntext form:     %.300s\ncompiled form: %.300s\n", at,
                 asText.c_str() + from, asCompiled.c_str() + from);
    __builtin_trap();
  }
  return 0;
}
