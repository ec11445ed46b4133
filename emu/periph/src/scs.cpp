#include "emu/scs.h"

namespace emu {

void Scs::attach(Bus& bus) {
    bus.attach(SYSTICK_BASE, SYSTICK_SIZE, systick_);
    bus.attach(NVIC_BASE, NVIC_SIZE, nvic_);
    bus.attach(NVIC_BASE + NVIC_STIR_OFFSET, NVIC_STIR_SIZE, nvic_, NVIC_STIR_OFFSET);
    for (const ScsWindow& w : SCB_WINDOWS) {
        bus.attach(SCS_BASE + w.offset, w.size, scb_, w.offset);
    }
}

} // namespace emu
