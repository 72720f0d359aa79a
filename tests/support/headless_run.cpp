#include "support/headless_run.h"

namespace quill::test {

std::vector<nlohmann::json> HeadlessRun::Snaps() const { return {}; }
std::vector<nlohmann::json> HeadlessRun::Snaps(const std::string&) const { return {}; }
const nlohmann::json& HeadlessRun::LastSnap() const { return events.back(); }
std::vector<nlohmann::json> HeadlessRun::Sounds() const { return {}; }
std::vector<nlohmann::json> HeadlessRun::Bells() const { return {}; }
std::vector<std::string> HeadlessRun::Commands() const { return {}; }
std::string RowText(const nlohmann::json&, int) { return {}; }
int CellAttr(const nlohmann::json&, int, int) { return 0; }
std::string ScreenText(const nlohmann::json&) { return {}; }
HeadlessRun RunHeadless(const std::filesystem::path&, const std::string&, int64_t) { return {}; }
std::filesystem::path MakeLessonDir(const std::map<std::string, std::string>&) { return {}; }

}  // namespace quill::test
