// SysTick and NVIC of the Cortex-M4 (System Control Space).
#pragma once

#include "reg.h"

#include <cstddef>
#include <cstdint>

struct SysTick_Type {
    volatile uint32_t CSR; // control and status
    volatile uint32_t RVR; // reload value
    volatile uint32_t CVR; // current value
    volatile const uint32_t CALIB;
};

static_assert(offsetof(SysTick_Type, CSR) == 0x00);
static_assert(offsetof(SysTick_Type, RVR) == 0x04);
static_assert(offsetof(SysTick_Type, CVR) == 0x08);
static_assert(offsetof(SysTick_Type, CALIB) == 0x0C);

inline constexpr uintptr_t SYSTICK_BASE = 0xE000E010U;

inline constexpr reg::Field SYST_CSR_ENABLE = reg::bit(0);
inline constexpr reg::Field SYST_CSR_TICKINT = reg::bit(1);
inline constexpr reg::Field SYST_CSR_CLKSOURCE = reg::bit(2); // 1: processor clock
inline constexpr reg::Field SYST_RVR_RELOAD{0, 0xFFFFFFU};

struct NVIC_Type {
    volatile uint32_t ISER[8];
    uint32_t RESERVED0[24];
    volatile uint32_t ICER[8];
    uint32_t RESERVED1[24];
    volatile uint32_t ISPR[8];
    uint32_t RESERVED2[24];
    volatile uint32_t ICPR[8];
    uint32_t RESERVED3[88];
    volatile uint8_t IPR[240]; // one priority byte per interrupt line
};

static_assert(offsetof(NVIC_Type, ISER) == 0x000);
static_assert(offsetof(NVIC_Type, ICER) == 0x080);
static_assert(offsetof(NVIC_Type, ISPR) == 0x100);
static_assert(offsetof(NVIC_Type, ICPR) == 0x180);
static_assert(offsetof(NVIC_Type, IPR) == 0x300);

inline constexpr uintptr_t NVIC_BASE = 0xE000E100U;

inline constexpr reg::Field SCB_AIRCR_PRIGROUP{8, 0x7U};
inline constexpr reg::Field SCB_AIRCR_VECTKEY{16, 0xFFFFU};
inline constexpr uint32_t SCB_AIRCR_VECTKEY_VALUE = 0x05FAU; // writes without it are ignored

// NOLINTBEGIN(performance-no-int-to-ptr)
inline SysTick_Type* systick() {
    return reinterpret_cast<SysTick_Type*>(SYSTICK_BASE);
}
inline NVIC_Type* nvic() {
    return reinterpret_cast<NVIC_Type*>(NVIC_BASE);
}
// NOLINTEND(performance-no-int-to-ptr)
