// USB full-speed device of the STM32L452. Each register is 16 bits wide in a 32-bit slot.
#pragma once

#include "reg.h"

#include <cstddef>
#include <cstdint>

struct USB_EPR_Slot {
    volatile uint16_t EPR;
    uint16_t RESERVED;
};

struct USB_TypeDef {
    USB_EPR_Slot EP[8];
    uint32_t RESERVED0[8];
    volatile uint16_t CNTR;
    uint16_t RESERVED1;
    volatile uint16_t ISTR;
    uint16_t RESERVED2;
    volatile const uint16_t FNR;
    uint16_t RESERVED3;
    volatile uint16_t DADDR;
    uint16_t RESERVED4;
    volatile uint16_t BTABLE;
    uint16_t RESERVED5;
    volatile uint16_t LPMCSR;
    uint16_t RESERVED6;
    volatile uint16_t BCDR;
    uint16_t RESERVED7;
};

static_assert(offsetof(USB_TypeDef, EP) == 0x00);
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
