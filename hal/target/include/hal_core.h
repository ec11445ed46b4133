// Core intrinsics of the Cortex-M4 and the System Control Block at its fixed address.
#pragma once

#include "hal_scb.h"

#include <cstdint>

inline constexpr uintptr_t SCB_BASE = 0xE000ED00U;

// NOLINTBEGIN(cppcoreguidelines-macro-usage, performance-no-int-to-ptr)
#define SCB (reinterpret_cast<SCB_Type*>(SCB_BASE))
// NOLINTEND(cppcoreguidelines-macro-usage, performance-no-int-to-ptr)

// One idle instruction; the halt loops spin on it so that no compiler removes them.
inline void __NOP() {
    __asm volatile("nop");
}

// Masks every exception of configurable priority (PRIMASK = 1).
inline void __disable_irq() {
    __asm volatile("cpsid i" ::: "memory");
}

inline void __enable_irq() {
    __asm volatile("cpsie i" ::: "memory");
}

// Completes every memory access before the next instruction.
inline void __DSB() {
    __asm volatile("dsb 0xF" ::: "memory");
}

// Refetches the following instructions, so that a change of core state is seen by them.
inline void __ISB() {
    __asm volatile("isb 0xF" ::: "memory");
}
