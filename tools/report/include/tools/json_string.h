// A text as a JSON string, for what the tools write as JSON (the page's events, the profile).
#pragma once

#include <string>
#include <string_view>

namespace tools {

// `text` quoted, with '"', '\' and control characters escaped.
std::string json_string(std::string_view text);

} // namespace tools
