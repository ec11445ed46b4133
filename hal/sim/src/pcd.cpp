// The USB device cell as HAL_PCD_Init sets it up: reset, in device mode, left disconnected.
#include "sim/usb.h"

#include "hal_backend.h"
#include "internal.h"
#include "stm32l4xx_hal.h"

namespace sim {

namespace {

UsbCell cell; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

} // namespace

const UsbCell& usb() {
    return cell;
}

void detail::reset_usb() {
    cell = UsbCell{};
}

} // namespace sim

void hal_pcd_cell_init(const PCD_HandleTypeDef& /*hpcd*/) {
    sim::cell.interrupts_enabled = false;
    sim::cell.device_mode = true;
    ++sim::cell.resets;
    sim::cell.address = 0U;
    sim::cell.pull_up = false;
}
