// Power control (PWR) of the STM32L452: the regulator's voltage range.
#pragma once

#include "chip_peripherals.h"
#include "reg.h"

#include <cstddef>
#include <cstdint>

struct PWR_TypeDef {
    volatile uint32_t CR1;
    volatile uint32_t CR2;
    uint32_t RESERVED0[3];
    volatile const uint32_t SR2;
};

static_assert(offsetof(PWR_TypeDef, CR1) == 0x00);
static_assert(offsetof(PWR_TypeDef, CR2) == 0x04);
static_assert(offsetof(PWR_TypeDef, SR2) == 0x14);

inline constexpr uintptr_t PWR_BASE = chip::PWR_BLOCK.base;

inline constexpr reg::Field PWR_CR1_VOS{9, 0x3U};        // 01 Range 1, 10 Range 2
inline constexpr reg::Field PWR_SR2_VOSF = reg::bit(10); // 1 while the regulator settles

// NOLINTNEXTLINE(performance-no-int-to-ptr)
inline PWR_TypeDef* pwr() {
    return reinterpret_cast<PWR_TypeDef*>(PWR_BASE);
}
