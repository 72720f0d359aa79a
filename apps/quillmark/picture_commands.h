// quillmark's picture commands: render (a run's snapshots as PNG, HTML,
// ANSI or text), screen (a snapshot as a library screen image) and preview
// (a contact sheet of a whole lesson).
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

struct PictureCommands {
  CLI::App* render = nullptr;
  CLI::App* screen = nullptr;
  CLI::App* preview = nullptr;
  std::string run, label, format = "png", out, font;
  std::vector<std::string> lessons;
  std::string player;
  int jobs = 0;

  void Add(CLI::App& app);
  // The exit status of the chosen command, when it is one of these; throws
  // AuthoringError when a file is refused.
  std::optional<int> RunChosen(const char* argv0);
};
