// Whole delays on the tick at once (tick_fold.cpp): what the folding of ticks needs of the chip,
// handed over at a loop head whose round was found idle.
#pragma once

#include "emu/cpu.h"
#include "emu/idle_skip.h"
#include "emu/systick.h"

namespace emu {

struct TickWait {
    Cpu& cpu;
    IdleSkipper& idle;
    SysTick& tick;
    uint32_t vector_table = 0; // VTOR
    // The SysTick exception would be taken at its wrap, and at once: nothing pending or active,
    // and no mask in the way, nor SCR.SLEEPONEXIT after it.
    bool tick_taken_at_once = false;
    // The cycle no tick done at once may reach: the next other event, or the run's end.
    Cycles limit = 0;
};

// Does the ticks before the one that ends the wait (or the limit) at once; false when the wait
// is not one on the tick, or no tick can be done so.
bool fold_ticks(const TickWait& wait);

} // namespace emu
