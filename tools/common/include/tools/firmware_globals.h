// Host-only: puts every global of the firmware back to the value it had when the program
// started, so that each run or test begins where the image begins after reset.
#pragma once

#include <string_view>
#include <vector>

namespace tools {

void restore_firmware_globals();
// The names of the globals that restore_firmware_globals() puts back.
std::vector<std::string_view> restored_firmware_globals();

} // namespace tools
