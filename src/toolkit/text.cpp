// Skeleton: filled in next.
#include "toolkit/text.h"

namespace quill {

std::string ToUpperText(std::string_view s) { return std::string(s); }
std::string ToLowerText(std::string_view s) { return std::string(s); }
int16_t ParseInt(std::string_view) { return 0; }
int32_t ParseLong(std::string_view) { return 0; }
double ParseReal(std::string_view) { return 0; }
std::string FormatReal(double, int) { return {}; }
bool FileExists(const std::string&) { return false; }
std::string FileBaseName(std::string_view) { return {}; }

}  // namespace quill
