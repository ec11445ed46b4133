// HAL_PCD_Init: the USB device cell is set up and left disconnected.
#include "sim/usb.h"

#include "internal.h"
#include "stm32l4xx_hal.h"

namespace sim {

namespace {

UsbCell cell; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

PCD_EPTypeDef control_endpoint(uint32_t index, bool in) {
    return PCD_EPTypeDef{.num = static_cast<uint8_t>(index),
                         .is_in = static_cast<uint8_t>(in ? 1U : 0U),
                         .is_stall = 0U,
                         .type = EP_TYPE_CTRL,
                         .maxpacket = 0U,
                         .xfer_len = 0U};
}

} // namespace

const UsbCell& usb() {
    return cell;
}

void detail::reset_usb() {
    cell = UsbCell{};
}

} // namespace sim

extern "C" {

HAL_StatusTypeDef HAL_PCD_Init(PCD_HandleTypeDef* hpcd) {
    if (hpcd == nullptr || hpcd->Init.dev_endpoints > PCD_MAX_ENDPOINTS) {
        return HAL_ERROR;
    }
    if (hpcd->State == HAL_PCD_STATE_RESET) {
        hpcd->Lock = HAL_UNLOCKED;
        HAL_PCD_MspInit(hpcd);
    }
    hpcd->State = HAL_PCD_STATE_BUSY;
    sim::cell.interrupts_enabled = false;
    sim::cell.device_mode = true;
    ++sim::cell.resets;
    for (uint32_t i = 0; i < hpcd->Init.dev_endpoints; ++i) {
        hpcd->IN_ep[i] = sim::control_endpoint(
            i, true); // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index)
        hpcd->OUT_ep[i] = sim::control_endpoint(
            i, false); // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index)
    }
    hpcd->USB_Address = 0U;
    sim::cell.address = 0U;
    sim::cell.pull_up = false;
    hpcd->State = HAL_PCD_STATE_READY;
    return HAL_OK;
}

} // extern "C"
