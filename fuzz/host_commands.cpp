// A text chapter played headless: every host command the player asks to run
// must be one that lint lists for it. A command lint did not name is a fault
// (lint promises to list every one a reading can reach).
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "authoring/errors.h"
#include "authoring/lint.h"
#include "fuzz_support.h"

namespace {

// The command lines of lint's host-command findings.
std::set<std::string> NamedCommands() {
  static const std::string kStart = "host command \"", kEnd = "\": it runs on the reader's machine";
  std::set<std::string> named;
  for (const auto& f : quill::authoring::LintLesson(quill::fuzz::LessonDir())) {
    const size_t end = f.message.rfind(kEnd);
    if (f.message.rfind(kStart, 0) == 0 && end != std::string::npos)
      named.insert(f.message.substr(kStart.size(), end - kStart.size()));
  }
  return named;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill::fuzz;
  ClearLesson();
  PutFile("$yk.chp", data, size);
  const std::string out = Play();
  std::set<std::string> named;
  try {
    named = NamedCommands();
  } catch (const quill::authoring::AuthoringError&) {
    return 0;
  }
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object() || event.value("event", "") != "run") continue;
    const std::string command = event.value("command", "");
    if (!named.count(command)) {
      std::fprintf(stderr, "the player asked to run \"%s\", which lint did not name\n", command.c_str());
      std::abort();
    }
  }
  return 0;
}
