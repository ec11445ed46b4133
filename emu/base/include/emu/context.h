// What every model of the chip shares: emulated time, the event queue, the exception state and
// the warning list.
#pragma once

#include "emu/nvic.h"
#include "emu/scheduler.h"
#include "emu/timebase.h"
#include "emu/warnings.h"

#include <functional>

namespace emu {

struct Context {
    Scheduler& scheduler;
    Timebase& timebase;
    const Cycles& cycles; // core cycles executed since reset
    Nvic& nvic;
    Warnings& warnings;
    // Told when the exception state changed, so that the core looks at it before the next
    // instruction.
    std::function<void()> exceptions_changed;

    [[nodiscard]] Picoseconds now() const { return timebase.ps_at(cycles); }
    void notify() const {
        if (exceptions_changed) {
            exceptions_changed();
        }
    }
    void set_irq_level(int irq, bool high) {
        if (nvic.level(irq) != high || high) {
            nvic.set_level(irq, high);
            if (high) {
                notify();
            }
        }
    }
    void pend(int number) {
        nvic.set_pending(number, true);
        notify();
    }
};

} // namespace emu
