// What the clock calls of the target backend share: the frequencies in force, the flash wait
// states and the update of the core clock record after a change.
#pragma once

#include "hal_def.h"
#include "hal_rcc.h"

#include <cstdint>

// The MSI frequency in force (CR.MSIRANGE once MSIRGSEL is set, CSR.MSISRANGE before).
uint32_t rcc_msi_hz();
// The input clock of the PLLs for a PLLSRC value; 0 for none.
uint32_t rcc_pll_input_hz(uint32_t pllsrc);
// True while the regulator is in Range 1.
bool rcc_vos_range1();
// Writes the wait states and reads them back; false when the flash did not take them.
bool rcc_flash_latency_set(uint32_t latency);
uint32_t rcc_flash_latency();
// SystemCoreClock from the registers, then the tick again at its recorded priority.
HAL_StatusTypeDef rcc_core_clock_update();
// The PLLs' common checks of a source and an M divider.
bool rcc_pll_input_valid(uint32_t source, uint32_t m);
