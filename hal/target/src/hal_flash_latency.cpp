// Flash wait states: written, then read back, because a clock may rise only once the flash
// really uses them.
#include "flash_regs.h"
#include "hal_flash.h"
#include "rcc_internal.h"

bool rcc_flash_latency_set(uint32_t latency) {
    reg::write(flash()->ACR, FLASH_ACR_LATENCY, latency);
    return rcc_flash_latency() == latency;
}

uint32_t rcc_flash_latency() {
    return reg::read(flash()->ACR, FLASH_ACR_LATENCY);
}

extern "C" {

void HAL_FLASH_SetLatency(uint32_t Latency) {
    reg::write(flash()->ACR, FLASH_ACR_LATENCY, Latency);
}

uint32_t HAL_FLASH_GetLatency(void) {
    return rcc_flash_latency();
}

} // extern "C"
