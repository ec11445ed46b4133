// Host-only: puts every global of the firmware back to the value it had when the program
// started, so that each test begins where the image begins after reset.
#pragma once

namespace support {

void restore_firmware_globals();

} // namespace support
