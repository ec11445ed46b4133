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
    // Told when a clock setting changed (the RCC's, the regulator range, the flash latency), so
    // that the chip checks its clock limits.
    std::function<void()> clocks_changed;

    [[nodiscard]] Picoseconds now() const { return timebase.ps_at(cycles); }
    void notify() const {
        if (exceptions_changed) {
            exceptions_changed();
        }
    }
    void clock_settings_changed() const {
        if (clocks_changed) {
            clocks_changed();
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
