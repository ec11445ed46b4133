// USB full-speed device of the STM32L452. Each register holds 16 bits in a 32-bit slot and is
// accessed as a word; the upper half reads 0.
#pragma once

#include "reg.h"

#include <cstddef>
#include <cstdint>

struct USB_TypeDef {
    volatile uint32_t EPR[8];
    uint32_t RESERVED0[8];
    volatile uint32_t CNTR;
    volatile uint32_t ISTR;
    volatile const uint32_t FNR;
    volatile uint32_t DADDR;
    volatile uint32_t BTABLE;
    volatile uint32_t LPMCSR;
    volatile uint32_t BCDR;
};

static_assert(offsetof(USB_TypeDef, EPR) == 0x00);
static_assert(offsetof(USB_TypeDef, CNTR) == 0x40);
static_assert(offsetof(USB_TypeDef, ISTR) == 0x44);
static_assert(offsetof(USB_TypeDef, FNR) == 0x48);
static_assert(offsetof(USB_TypeDef, DADDR) == 0x4C);
static_assert(offsetof(USB_TypeDef, BTABLE) == 0x50);
static_assert(offsetof(USB_TypeDef, LPMCSR) == 0x54);
static_assert(offsetof(USB_TypeDef, BCDR) == 0x58);

// CNTR: reset and power-down, then the interrupt masks (bits 7 to 15)
inline constexpr reg::Field USB_CNTR_FRES = reg::bit(0);
inline constexpr reg::Field USB_CNTR_PDWN = reg::bit(1);
inline constexpr reg::Field USB_CNTR_INTERRUPT_MASKS{7, 0x1FFU};

// LPMCSR, BCDR
inline constexpr reg::Field USB_LPMCSR_LPMEN = reg::bit(0);
inline constexpr reg::Field USB_LPMCSR_LPMACK = reg::bit(1);
inline constexpr reg::Field USB_BCDR_DPPU = reg::bit(15);
