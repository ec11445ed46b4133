// The regulator's voltage range.
#pragma once

#include "hal_def.h"

#include <cstdint>

inline constexpr uint32_t PWR_REGULATOR_VOLTAGE_SCALE1 = 0x200U;
inline constexpr uint32_t PWR_REGULATOR_VOLTAGE_SCALE2 = 0x400U;

extern "C" {

// Selects the range and waits, bounded, for the regulator to settle. HAL_OK; HAL_ERROR for an
// unknown range; HAL_TIMEOUT when the regulator does not settle.
HAL_StatusTypeDef HAL_PWREx_ControlVoltageScaling(uint32_t VoltageScaling);

} // extern "C"
