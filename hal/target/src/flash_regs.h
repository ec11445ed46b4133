// Flash interface of the STM32L452: wait states, prefetch and caches.
#pragma once

#include "chip_peripherals.h"
#include "reg.h"

#include <cstddef>
#include <cstdint>

struct FLASH_TypeDef {
    volatile uint32_t ACR;
};

static_assert(offsetof(FLASH_TypeDef, ACR) == 0x00);

inline constexpr uintptr_t FLASH_R_BASE = chip::FLASH_BLOCK.base;

inline constexpr reg::Field FLASH_ACR_LATENCY{0, 0x7U};
inline constexpr reg::Field FLASH_ACR_PRFTEN = reg::bit(8);
inline constexpr reg::Field FLASH_ACR_ICEN = reg::bit(9);
inline constexpr reg::Field FLASH_ACR_DCEN = reg::bit(10);

// NOLINTNEXTLINE(performance-no-int-to-ptr)
inline FLASH_TypeDef* flash() {
    return reinterpret_cast<FLASH_TypeDef*>(FLASH_R_BASE);
}
