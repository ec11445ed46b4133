// Host-only: puts every global of the firmware back to the value it had when the program
// started, so that each run or test begins where the image begins after reset.
#pragma once

namespace tools {

void restore_firmware_globals();

} // namespace tools
