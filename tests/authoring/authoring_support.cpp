/*
 * Gives the chapter tests their input and tools. The YAML constants are sources that BuildSample
 * compiles to bytes in memory, with screen images supplied by ImageA and ImageB instead of files
 * on disk. RunQuillmark goes through the shell to run the real binary, taking its output from a
 * pipe and its errors from a temporary file. FilesIn lists a directory in a fixed order so that
 * results can be compared.
 */
#include "authoring/authoring_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "authoring/yaml_source.h"

namespace quill::authoring::test {

const char* const kMenuSource = R"Y(kind: menu
title: "The tour"
headings: ["Pick a chapter", "and press Enter"]
colours:
  title: [15, 4]
  page: 1
  highlight: [15, 4]
  item: 14
  box: 1
  frame: 11
frame_style: 2
items:
  - caption: "First steps"
    chapter: "CHAP1"
  - caption: "Caf\u00e9 \u263a"
    chapter: "CHAP2"
)Y";

const char* const kQuizSource = R"Y(kind: quiz
title: "Animals"
marking: 2
intro_column: 5
intro: ["Match each animal", "to its sound."]
question_column: 5
answer_column: 40
pairs:
  - {question: "Dog", answer: "Woof"}
  - {question: "Cat", answer: "Miaow"}
  - {question: "Cow", answer: "Moo"}
comments: [c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12]
)Y";

const char* const kTestSource = R"Y(kind: test
title: "Test one"
marking: 3
hint:
  width: 30
  lines: ["Think hard", "then answer"]
questions:
  - lines: ["2 + 2 ="]
    choices: ["4", "5", "22"]
  - lines: ["Capital of France?", "(one word)"]
    choices: ["Paris", "Lyon"]
    hint: {width: 20, lines: ["It has a tower"]}
  - lines: []
    choices: ["only"]
comments: [c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12]
)Y";

// The first and third entries carry the same text on purpose; the second sets its own size and
// keeps a leading blank and an empty last line.
const char* const kHelpSource = R"Y(kind: help
entries:
  - word: "Moving on"
    text: |
      Press Enter on CONTINUE
      to read the next page.
  - word: "Going back"
    height: 4
    width: 40
    lines: [" PAGEBACK shows", "the page before.", ""]
  - word: "Same text"
    text: |
      Press Enter on CONTINUE
      to read the next page.
)Y";

const char* const kHyperSource = R"Y(kind: hypertext
entries:
  - word: "cursor"
    text: |
      The blinking mark where text appears.
  - word: "screen"
    lines: []
)Y";

const char* const kScreensSource = R"Y(kind: screens
screens:
  - {name: "TITLE", image: a.img}
  - {name: "END", image: b.img}
  - {name: "TITLE", image: b.img}
)Y";

Bytes ImageA() {
  Bytes img;
  // 2000 pairs of character and attribute make the 4000 bytes; the letters start again at A after
  // 26 cells.
  for (int i = 0; i < 2000; ++i) {
    img.push_back(static_cast<uint8_t>('A' + i % 26));
    img.push_back(0x1E);
  }
  return img;
}

Bytes ImageB() {
  Bytes img(4000, 0);
  for (size_t i = 0; i < img.size(); i += 2) img[i] = 0xB1, img[i + 1] = 0x17;
  return img;
}

Bytes BuildSample(const char* source) {
  return BuildFromYaml(source, "sample.yaml", [](const std::string& name, size_t) {
           return name == "a.img" ? ImageA() : ImageB();
         }).bytes;
}

CliResult RunQuillmark(const std::string& args, const std::filesystem::path& cwd) {
  auto errPath = std::filesystem::temp_directory_path() / ("quillmark-err-" + std::to_string(::getpid()));
  // The redirection belongs to the binary alone, and && keeps it from running in the wrong
  // directory when cd fails.
  std::string cmd = "cd '" + cwd.string() + "' && '" + QUILLMARK_BIN + "' " + args + " 2>'" + errPath.string() + "'";
  CliResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose waits for the command to end, so the error file is complete before it is read below.
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream e(errPath);
  std::stringstream ss;
  ss << e.rdbuf();
  r.err = ss.str();
  std::filesystem::remove(errPath);
  return r;
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quill::authoring::test
