#include "hosts/headless/key_script.h"

namespace quill {

std::vector<ScriptItem> ParseKeyScript(std::string_view) { return {}; }

}  // namespace quill
