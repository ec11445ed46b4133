// General-purpose I/O port of the STM32L452 (the same block for every port).
#pragma once

#include "reg.h"

#include <cstddef>
#include <cstdint>

struct GPIO_TypeDef {
    volatile uint32_t MODER;
    volatile uint32_t OTYPER;
    volatile uint32_t OSPEEDR;
    volatile uint32_t PUPDR;
    volatile const uint32_t IDR;
    volatile uint32_t ODR;
    volatile uint32_t BSRR;
    volatile uint32_t LCKR;
    volatile uint32_t AFRL;
    volatile uint32_t AFRH;
    volatile uint32_t BRR;
};

static_assert(offsetof(GPIO_TypeDef, MODER) == 0x00);
static_assert(offsetof(GPIO_TypeDef, OTYPER) == 0x04);
static_assert(offsetof(GPIO_TypeDef, OSPEEDR) == 0x08);
static_assert(offsetof(GPIO_TypeDef, PUPDR) == 0x0C);
static_assert(offsetof(GPIO_TypeDef, IDR) == 0x10);
static_assert(offsetof(GPIO_TypeDef, ODR) == 0x14);
static_assert(offsetof(GPIO_TypeDef, BSRR) == 0x18);
static_assert(offsetof(GPIO_TypeDef, LCKR) == 0x1C);
static_assert(offsetof(GPIO_TypeDef, AFRL) == 0x20);
static_assert(offsetof(GPIO_TypeDef, AFRH) == 0x24);
static_assert(offsetof(GPIO_TypeDef, BRR) == 0x28);

inline constexpr uint32_t GPIO_PINS = 16U;

// The field of pin y in each register: two bits in MODER, OSPEEDR and PUPDR, one in OTYPER,
// four in AFRL (pins 0 to 7) or AFRH (pins 8 to 15).
constexpr reg::Field GPIO_MODER_MODE(uint32_t y) {
    return {2U * y, 0x3U};
}
constexpr reg::Field GPIO_OTYPER_OT(uint32_t y) {
    return reg::bit(y);
}
constexpr reg::Field GPIO_OSPEEDR_OSPEED(uint32_t y) {
    return {2U * y, 0x3U};
}
constexpr reg::Field GPIO_PUPDR_PUPD(uint32_t y) {
    return {2U * y, 0x3U};
}
constexpr reg::Field GPIO_AFR_AFSEL(uint32_t y) {
    return {4U * (y % 8U), 0xFU};
}
inline constexpr uint32_t GPIO_BSRR_BR_SHIFT = 16U; // reset bits above the set bits

// MODER values
inline constexpr uint32_t GPIO_MODER_OUTPUT = 1U;
inline constexpr uint32_t GPIO_MODER_ALTERNATE = 2U;
