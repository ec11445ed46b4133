// The first code of the reset sequence, and the HAL's record of the core clock.
#include "stm32l4xx_hal.h"

extern "C" {

uint32_t SystemCoreClock = MSI_VALUE; // MSI range 6 at reset

void SystemInit(void) {
    SCB->CPACR = SCB->CPACR | SCB_CPACR_CP10_CP11_FULL;
    __DSB();
    __ISB();
}

} // extern "C"
