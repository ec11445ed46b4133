// Flash wait states, set by HAL_RCC_ClockConfig.
#pragma once

#include <cstdint>

inline constexpr uint32_t FLASH_LATENCY_0 = 0U;
inline constexpr uint32_t FLASH_LATENCY_4 = 4U;
