// What each backend does for the HAL calls whose checks and handle logic are shared in
// hal/common: the part that drives the chip (or its model).
#pragma once

#include "hal_pcd.h"
#include "hal_rcc.h"

// Re-selects the MSI range and calibration of the record (which names the MSI).
HAL_StatusTypeDef hal_rcc_msi_config(const RCC_OscInitTypeDef& osc);
// Leaves the main PLL as the record asks: untouched, off, or programmed and locked.
HAL_StatusTypeDef hal_rcc_pll_config(const RCC_PLLInitTypeDef& pll);
// Masks the USB cell's interrupts, puts it in device mode and resets it, sets address 0 (and
// LPM if asked) and disconnects it.
void hal_pcd_cell_init(const PCD_HandleTypeDef& hpcd);
