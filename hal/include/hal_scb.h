// The Cortex-M4 System Control Block, as the firmware reaches it (FPU access in SystemInit).
// Each backend's hal_core.h says where the block lives: on the chip at 0xE000ED00, in the
// simulation in host memory.
#pragma once

#include <cstddef>
#include <cstdint>

struct SCB_Type {
    volatile const uint32_t CPUID;
    volatile uint32_t ICSR;
    volatile uint32_t VTOR;
    volatile uint32_t AIRCR;
    volatile uint32_t SCR;
    volatile uint32_t CCR;
    volatile uint8_t SHPR[12]; // system handler priorities, exceptions 4 to 15
    volatile uint32_t SHCSR;
    volatile uint32_t CFSR;
    volatile uint32_t HFSR;
    volatile uint32_t DFSR;
    volatile uint32_t MMFAR;
    volatile uint32_t BFAR;
    volatile uint32_t AFSR;
    volatile const uint32_t ID_PFR[2];
    volatile const uint32_t ID_DFR;
    volatile const uint32_t ID_AFR;
    volatile const uint32_t ID_MMFR[4];
    volatile const uint32_t ID_ISAR[5];
    uint32_t RESERVED0[5];
    volatile uint32_t CPACR;
};

static_assert(offsetof(SCB_Type, ICSR) == 0x04);
static_assert(offsetof(SCB_Type, VTOR) == 0x08);
static_assert(offsetof(SCB_Type, AIRCR) == 0x0C);
static_assert(offsetof(SCB_Type, SHPR) == 0x18);
static_assert(offsetof(SCB_Type, SHCSR) == 0x24);
static_assert(offsetof(SCB_Type, CFSR) == 0x28);
static_assert(offsetof(SCB_Type, CPACR) == 0x88);

inline constexpr uint32_t SCB_CPACR_CP10_CP11_FULL = 0xFU << 20; // CP10 and CP11 full access
