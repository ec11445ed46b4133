// The USB full-speed device cell as HAL_PCD_Init left it.
#pragma once

#include <cstdint>

namespace sim {

struct UsbCell {
    bool device_mode = false;
    bool interrupts_enabled = false;
    bool pull_up = false; // DP pull-up: the device is connected
    uint32_t resets = 0;
    uint8_t address = 0;
};

const UsbCell& usb();

} // namespace sim
