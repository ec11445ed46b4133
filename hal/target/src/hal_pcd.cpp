// The USB full-speed device: reset, endpoint records, address 0, and left disconnected.
#include "hal_pcd.h"
#include "usb_regs.h"

static constexpr uint32_t USB_ISTR_CLEAR = 0U; // event bits clear on a written 0

// Interrupts masked, then a USB reset of the cell; the transceiver keeps its power state.
static void core_reset(USB_TypeDef* usb) {
    reg::clear(usb->CNTR, USB_CNTR_INTERRUPT_MASKS);
    reg::set(usb->CNTR, USB_CNTR_FRES);
    reg::clear(usb->CNTR, USB_CNTR_FRES);
    usb->ISTR = USB_ISTR_CLEAR;
    usb->BTABLE = 0U;
}

static void endpoints_init(PCD_HandleTypeDef* hpcd) {
    for (uint32_t i = 0; i < hpcd->Init.dev_endpoints; ++i) {
        const auto num = static_cast<uint8_t>(i);
        hpcd->IN_ep[i] = PCD_EPTypeDef{num, 1U, 0U, EP_TYPE_CTRL, 0U, 0U};
        hpcd->OUT_ep[i] = PCD_EPTypeDef{num, 0U, 0U, EP_TYPE_CTRL, 0U, 0U};
    }
}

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
    USB_TypeDef* const usb = hpcd->Instance;
    core_reset(usb);
    endpoints_init(hpcd);
    hpcd->USB_Address = 0U;
    usb->DADDR = 0U;
    if (hpcd->Init.lpm_enable != 0U) {
        reg::set(usb->LPMCSR, USB_LPMCSR_LPMEN);
        reg::set(usb->LPMCSR, USB_LPMCSR_LPMACK);
    }
    reg::clear(usb->BCDR, USB_BCDR_DPPU);
    hpcd->State = HAL_PCD_STATE_READY;
    return HAL_OK;
}

} // extern "C"
