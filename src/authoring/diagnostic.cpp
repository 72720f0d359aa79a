/*
 * Turns one Finding into a string without a trailing newline, as plain text or as a JSON object.
 * FormatFinding takes the severity word from the error flag and leaves the rest to
 * FormatDiagnostic.
 */
#include "authoring/diagnostic.h"

#include <nlohmann/json.hpp>

namespace quill::authoring {

std::string FormatDiagnostic(const Finding& f, const char* severity, DiagnosticFormat format) {
  const size_t column = f.line > 0 ? std::max<size_t>(f.column, 1) : 0;
  if (format == DiagnosticFormat::Json) {
    nlohmann::ordered_json j;
    j["file"] = f.file;
    j["line"] = f.line > 0 ? nlohmann::ordered_json(f.line) : nlohmann::ordered_json(nullptr);
    j["column"] = column > 0 ? nlohmann::ordered_json(column) : nlohmann::ordered_json(nullptr);
    j["severity"] = severity;
    j["message"] = f.message;
    // Lesson text quoted in a message may hold bytes that are not UTF-8.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
  std::string s = f.file;
  if (f.line > 0) s += ":" + std::to_string(f.line) + ":" + std::to_string(column);
  return s + ": " + severity + ": " + f.message;
}

std::string FormatFinding(const Finding& f, DiagnosticFormat format) {
  return FormatDiagnostic(f, f.error ? "error" : "warning", format);
}

}  // namespace quill::authoring
