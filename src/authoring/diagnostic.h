// What the toolchain says about a place in a lesson file, in the one form
// every subcommand writes: "FILE:LINE:COLUMN: error: message" as compilers
// write it (so that editors jump to the place), "FILE: error: message" for
// a file as a whole, or one JSON object a line for tools.
#pragma once

#include <cstddef>
#include <string>

namespace quill::authoring {

struct Finding {
  std::string file;   // as named in the lesson directory
  size_t line = 0;    // 1-based; 0: the file as a whole
  bool error = true;  // else a warning
  std::string message;
  size_t column = 0;  // 1-based; 0: the line as a whole (written as 1)
};

enum class DiagnosticFormat { Text, Json };

// "error", "warning" or "note".
std::string FormatDiagnostic(const Finding& f, const char* severity, DiagnosticFormat format);
std::string FormatFinding(const Finding& f, DiagnosticFormat format = DiagnosticFormat::Text);

}  // namespace quill::authoring
