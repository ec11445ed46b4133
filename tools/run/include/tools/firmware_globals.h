// Host-only: puts every global of the firmware back to the value it had when the program
// started, so that each run or test begins where the image begins after reset.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tools {

// One global of the firmware in this process: its name as the source spells it, where it lies
// and how large it is.
struct FirmwareGlobal {
    std::string_view name;
    void* place;
    std::size_t size;
};

void restore_firmware_globals();
// Every global that restore_firmware_globals() puts back.
const std::vector<FirmwareGlobal>& firmware_globals();

} // namespace tools
