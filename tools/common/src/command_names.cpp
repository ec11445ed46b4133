#include "tools/command_names.h"

#include <array>

namespace tools {
namespace {

constexpr std::array<std::string_view, 5> NAMES{"MOV_NEUTRAL", "MOV_FB_PLUS", "MOV_LR_MINUS",
                                                "MOV_LR_PLUS", "MOV_FB_MINUS"};

} // namespace

std::string_view command_name(uint8_t byte) {
    return is_command(byte) ? NAMES.at(byte) : "unknown";
}

bool is_command(uint8_t byte) {
    return byte < NAMES.size();
}

} // namespace tools
