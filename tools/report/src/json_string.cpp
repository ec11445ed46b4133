#include "tools/json_string.h"

#include <fmt/format.h>

namespace tools {
namespace {

constexpr unsigned char FIRST_PRINTABLE = 0x20;

} // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (static_cast<unsigned char>(ch) < FIRST_PRINTABLE) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(ch));
        } else {
            out += ch;
        }
    }
    return out + '"';
}

} // namespace tools
