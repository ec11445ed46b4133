// Flash wait states: set by HAL_RCC_ClockConfig, or directly as ACR's LATENCY field.
#pragma once

#include <cstdint>

inline constexpr uint32_t FLASH_LATENCY_0 = 0U;
inline constexpr uint32_t FLASH_LATENCY_1 = 1U;
inline constexpr uint32_t FLASH_LATENCY_2 = 2U;
inline constexpr uint32_t FLASH_LATENCY_3 = 3U;
inline constexpr uint32_t FLASH_LATENCY_4 = 4U;

extern "C" {

// Writes ACR's wait states as they are, with no look at the clock.
void HAL_FLASH_SetLatency(uint32_t Latency);
uint32_t HAL_FLASH_GetLatency(void);

} // extern "C"

#define __HAL_FLASH_SET_LATENCY(__LATENCY__) HAL_FLASH_SetLatency(__LATENCY__)
#define __HAL_FLASH_GET_LATENCY() HAL_FLASH_GetLatency()
