// Text helpers: ASCII case, strict decimal numbers, real formatting and
// file names.
#include "toolkit/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

namespace quill {

std::string ToUpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string ToLowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string OneLine(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (!blank(s[i])) {
      out += s[i++];
      continue;
    }
    size_t j = i;
    bool lineEnd = false;
    for (; j < s.size() && blank(s[j]); ++j) lineEnd = lineEnd || s[j] == '\n';
    if (!out.empty() && j < s.size()) out += lineEnd ? "; " : std::string(s.substr(i, j - i));
    i = j;
  }
  return out;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// [blanks][sign]digits and nothing else; 0 for anything that is not that or
// does not fit in T.
template <typename T>
T ParseWhole(std::string_view s) {
  s = SkipBlanks(s);
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    if (v > int64_t{std::numeric_limits<T>::max()} + 1) return 0;
  }
  if (neg) v = -v;
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return 0;
  return static_cast<T>(v);
}

// The whole of `t` as a decimal real number (digits, a point, an
// exponent): false when it is not one or out of range.
bool ReadDecimal(const std::string& t, double& v) {
#if defined(__cpp_lib_to_chars)
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v, std::chars_format::general);
  return ec == std::errc() && p == end;
#else
  // A C++ library without from_chars for reals (the web build's): strtod,
  // held to the same form (it would also take hex, "inf" and "nan"); the
  // player never changes LC_NUMERIC, so the point is a point.
  if (t.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtod(t.c_str(), &end);
  return errno != ERANGE && end == t.c_str() + t.size();
#endif
}

}  // namespace

int16_t ParseInt(std::string_view s) { return ParseWhole<int16_t>(s); }
int32_t ParseLong(std::string_view s) { return ParseWhole<int32_t>(s); }

double ParseReal(std::string_view s) {
  s = SkipBlanks(s);
  std::string t;
  t.reserve(s.size() + 2);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') t.push_back('-');
    ++i;
  }
  if (i < s.size() && s[i] == '.') t.push_back('0');  // ".5" is 0.5
  t.append(s.substr(i));
  if (!t.empty() && t.back() == '.') t.pop_back();      // "5." is 5
  if (t.empty() || t == "-") return 0;
  // Only digits, one point and an exponent: no "inf", "nan" or hex.
  size_t j = t[0] == '-' ? 1 : 0;
  if (j >= t.size() || t[j] < '0' || t[j] > '9') return 0;
  double v = 0;
  if (!ReadDecimal(t, v) || !std::isfinite(v)) return 0;
  return v;
}

std::string FormatReal(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  decimals = std::max(0, std::min(decimals, 30));
  // Halves round away from zero, as a reader expects of 62.5 % shown whole.
  const double scale = std::pow(10.0, decimals);
  double v = value;
  if (std::fabs(value * scale) < 9.0e15) v = std::round(value * scale) / scale;
  const int n = std::snprintf(nullptr, 0, "%.*f", decimals, v);
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, "%.*f", decimals, v);
  // "-0.00" is shown as "0.00".
  if (!out.empty() && out[0] == '-' &&
      out.find_first_not_of("-0.") == std::string::npos)
    out.erase(0, 1);
  return out;
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string FileBaseName(std::string_view path) {
  const size_t cut = path.find_last_of("/\\:");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name.substr(0, 8));
}

}  // namespace quill
