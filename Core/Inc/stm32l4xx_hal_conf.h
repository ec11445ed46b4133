// Settings of the HAL for this board.
#pragma once

#include <cstdint>

inline constexpr uint32_t HSE_VALUE = 8'000'000U;     // no HSE is fitted or used
inline constexpr uint32_t HSE_STARTUP_TIMEOUT = 100U; // ms
inline constexpr uint32_t MSI_VALUE = 4'000'000U;
inline constexpr uint32_t HSI_VALUE = 16'000'000U;
inline constexpr uint32_t HSI48_VALUE = 48'000'000U;
inline constexpr uint32_t LSI_VALUE = 32'000U;
inline constexpr uint32_t LSE_VALUE = 32'768U;
inline constexpr uint32_t LSE_STARTUP_TIMEOUT = 5000U; // ms
inline constexpr uint32_t EXTERNAL_SAI1_CLOCK_VALUE = 2'097'000U;
inline constexpr uint32_t EXTERNAL_SAI2_CLOCK_VALUE = 48'000U;
inline constexpr uint32_t VDD_VALUE = 3300U; // mV

inline constexpr uint32_t TICK_INT_PRIORITY = 15U; // the lowest of the 16 pre-emption levels
inline constexpr uint32_t USE_RTOS = 0U;
inline constexpr uint32_t PREFETCH_ENABLE = 0U;
inline constexpr uint32_t INSTRUCTION_CACHE_ENABLE = 1U;
inline constexpr uint32_t DATA_CACHE_ENABLE = 1U;
