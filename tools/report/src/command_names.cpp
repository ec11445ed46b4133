#include "tools/command_names.h"

#include "tools/command_codes.h"

namespace tools {

std::string_view command_name(uint8_t byte) {
    return is_command(byte) ? COMMAND_NAMES.at(byte) : "unknown";
}

bool is_command(uint8_t byte) {
    return byte < COMMAND_NAMES.size();
}

} // namespace tools
