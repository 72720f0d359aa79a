// The manual pages of both programs, as built: they open with man, and they
// name every option and subcommand that --help names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/run_program.h"
#include "support/tmux_session.h"

namespace quill::authoring::test {
namespace {

namespace fs = std::filesystem;
using quill::test::ReadFileText;
using quill::test::RunShellCommand;
using quill::test::ShellQuote;

// The page beside the program, as roff, with its escapes for hyphens and
// fonts taken out.
std::string PageText(const std::string& program) {
  std::string roff = ReadFileText(fs::path(program).parent_path() / (fs::path(program).filename().string() + ".1"));
  for (const std::string from : {"\\fB", "\\fI", "\\fR", "\\fP"})
    for (size_t at; (at = roff.find(from)) != std::string::npos;) roff.erase(at, from.size());
  for (size_t at; (at = roff.find("\\-")) != std::string::npos;) roff.replace(at, 2, "-");
  return roff;
}

// The option names of a --help text ("-o", "--output"...), and the names of
// its subcommands.
void NamesOfHelp(const std::string& help, std::set<std::string>& options, std::set<std::string>* subcommands) {
  std::istringstream in(help);
  std::string section;
  const std::regex option(R"(^\s+(-[^\s]+))");
  const std::regex sub(R"(^  ([a-z][a-z0-9-]*)\s)");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ') section = line;
    std::smatch m;
    if (section.rfind("Options", 0) == 0 && std::regex_search(line, m, option)) {
      std::istringstream names(m[1].str());
      for (std::string name; std::getline(names, name, ',');) options.insert(name);
    } else if (subcommands && section.rfind("Subcommands", 0) == 0 && std::regex_search(line, m, sub)) {
      subcommands->insert(m[1].str());
    }
  }
}

// Whether `word` stands in `page` as a word of its own.
bool Names(const std::string& page, const std::string& word) {
  const std::regex re("(^|[^A-Za-z0-9-])" + std::regex_replace(word, std::regex(R"([-.])"), R"(\$&)") +
                      "($|[^A-Za-z0-9-])");
  return std::regex_search(page, re);
}

std::string Help(const std::string& command) {
  const auto r = RunShellCommand(command + " --help");
  EXPECT_EQ(r.status, 0) << command;
  return r.out;
}

TEST(ManualPages, NameEveryOptionAndSubcommandThatHelpNames) {
  {
    const std::string page = PageText(QUILLPLAY_BIN);
    ASSERT_NE(page.find(".TH \"quillplay\" \"1\""), std::string::npos);
    std::set<std::string> options;
    NamesOfHelp(Help(ShellQuote(QUILLPLAY_BIN)), options, nullptr);
    EXPECT_GT(options.size(), 10u);  // the help was read
    for (const auto& o : options) EXPECT_TRUE(Names(page, o)) << "quillplay(1) does not name " << o;
  }
  const std::string page = PageText(QUILLMARK_BIN);
  ASSERT_NE(page.find(".TH \"quillmark\" \"1\""), std::string::npos);
  std::set<std::string> options, subcommands;
  NamesOfHelp(Help(ShellQuote(QUILLMARK_BIN)), options, &subcommands);
  EXPECT_GT(subcommands.size(), 5u);
  for (const auto& s : subcommands) {
    EXPECT_TRUE(Names(page, s)) << "quillmark(1) does not name the subcommand " << s;
    NamesOfHelp(Help(ShellQuote(QUILLMARK_BIN) + " " + s), options, nullptr);
  }
  for (const auto& o : options) EXPECT_TRUE(Names(page, o)) << "quillmark(1) does not name " << o;
}

TEST(ManualPages, OpenWithManWithoutInstallingAndHelpPointsToThem) {
  for (const std::string program : {QUILLPLAY_BIN, QUILLMARK_BIN}) {
    const std::string name = fs::path(program).filename().string();
    const auto r = RunShellCommand("MANWIDTH=80 man -l " + ShellQuote(program + ".1") + " 2>&1 | col -b");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* heading : {"NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"})
      EXPECT_NE(r.out.find(std::string("\n") + heading + "\n"), std::string::npos) << name << ": " << heading;
    EXPECT_NE(Help(ShellQuote(program)).find("man " + name), std::string::npos) << name;
  }
}

// make install PREFIX=... runs this: the programs and both pages under the
// prefix.
TEST(ManualPages, InstallPutsTheProgramsAndThePagesUnderThePrefix) {
  const fs::path build = fs::path(QUILLPLAY_BIN).parent_path();
  const fs::path prefix = fs::temp_directory_path() / ("quill-install-" + std::to_string(::getpid()));
  const auto r = RunShellCommand("cmake --install " + ShellQuote(build.string()) + " --prefix " +
                                 ShellQuote(prefix.string()));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* file : {"bin/quillplay", "bin/quillmark", "share/man/man1/quillplay.1", "share/man/man1/quillmark.1"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  EXPECT_EQ(ReadFileText(prefix / "share/man/man1/quillmark.1"), ReadFileText(build / "quillmark.1"));
  fs::remove_all(prefix);
}

}  // namespace
}  // namespace quill::authoring::test
