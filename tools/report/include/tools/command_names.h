// Names of the command bytes on the radio line.
#pragma once

#include <cstdint>
#include <string_view>

namespace tools {

// "MOV_NEUTRAL" .. "MOV_FB_MINUS" for the bytes 0 to 4, "unknown" for any other byte.
std::string_view command_name(uint8_t byte);
// Whether the firmware ever sends `byte`: 0 to 4.
bool is_command(uint8_t byte);

} // namespace tools
