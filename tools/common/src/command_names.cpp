#include "tools/command_names.h"

#include <array>

namespace tools {

std::string_view command_name(uint8_t byte) {
    static constexpr std::array<std::string_view, 5> NAMES{
        "MOV_NEUTRAL", "MOV_FB_PLUS", "MOV_LR_MINUS", "MOV_LR_PLUS", "MOV_FB_MINUS"};
    return byte < NAMES.size() ? NAMES.at(byte) : "unknown";
}

} // namespace tools
