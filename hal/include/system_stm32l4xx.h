// The core clock record and the first function of the reset sequence.
#pragma once

#include <cstdint>

extern "C" {

extern uint32_t SystemCoreClock; // HCLK in Hz; 4000000 (MSI range 6) at reset

// Gives the FPU full access. Runs before .data and .bss exist, so it uses no static data.
void SystemInit(void);

} // extern "C"
