// The core intrinsics and the SCB instance, as the simulation provides them. A halt loop of the
// firmware spins on __NOP(): the simulation moves virtual time on to the next tick while the tick
// can still interrupt the spin, and ends the run with sim::Halted once nothing can.
#pragma once

#include "hal_scb.h"

#include <atomic>

namespace sim {

// One pass of a spin loop in `function`.
void spin(const char* function);
void disable_irq();
void enable_irq();
// The SCB block of the simulated core, in host memory.
SCB_Type* scb();

} // namespace sim

// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#define __NOP() ::sim::spin(__func__)
#define SCB (::sim::scb())
// NOLINTEND(cppcoreguidelines-macro-usage)

inline void __disable_irq() {
    sim::disable_irq();
}
inline void __enable_irq() {
    sim::enable_irq();
}
// One thread on the host: a barrier only has to keep the compiler from moving accesses across it.
inline void __DSB() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
}
inline void __ISB() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
}
