// The USB full-speed device cell: reset, address 0, and left disconnected.
#include "hal_backend.h"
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

void hal_pcd_cell_init(const PCD_HandleTypeDef& hpcd) {
    USB_TypeDef* const usb = hpcd.Instance;
    core_reset(usb);
    usb->DADDR = 0U;
    if (hpcd.Init.lpm_enable != 0U) {
        reg::set(usb->LPMCSR, USB_LPMCSR_LPMEN);
        reg::set(usb->LPMCSR, USB_LPMCSR_LPMACK);
    }
    reg::clear(usb->BCDR, USB_BCDR_DPPU);
}
