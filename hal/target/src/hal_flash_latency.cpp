// Flash wait states: written, then read back, because a clock may rise only once the flash
// really uses them.
#include "flash_regs.h"
#include "rcc_internal.h"

bool rcc_flash_latency_set(uint32_t latency) {
    reg::write(flash()->ACR, FLASH_ACR_LATENCY, latency);
    return rcc_flash_latency() == latency;
}

uint32_t rcc_flash_latency() {
    return reg::read(flash()->ACR, FLASH_ACR_LATENCY);
}
