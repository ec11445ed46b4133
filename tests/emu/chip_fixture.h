// The models of the chip without a core: the tests move time on by hand.
#pragma once

#include "emu/context.h"
#include "emu/faults.h"
#include "emu/rcc.h"

struct ChipFixture {
    emu::Warnings warnings;
    emu::Nvic nvic;
    emu::Scheduler scheduler;
    emu::Timebase timebase{emu::MSI_RESET_HZ};
    emu::Cycles cycles = 0;
    emu::Context ctx{scheduler, timebase, cycles, nvic, warnings, {}, {}};
    emu::ChipFaults faults;
    emu::Rcc rcc{ctx, faults};

    ChipFixture() {
        rcc.on_core_clock([this](uint32_t hz) { timebase.set_core_hz(cycles, hz); });
    }
    [[nodiscard]] emu::Picoseconds now() const { return timebase.ps_at(cycles); }
    // Moves time to `t`, running every event on the way at its own time.
    void advance_to(emu::Picoseconds t) {
        for (auto next = scheduler.next(); next && *next <= t; next = scheduler.next()) {
            cycles = std::max(cycles, timebase.cycle_at(*next));
            scheduler.run_until(now());
        }
        cycles = std::max(cycles, timebase.cycle_at(t));
    }
    void advance(emu::Picoseconds span) { advance_to(now() + span); }
};

inline constexpr emu::Picoseconds US = 1'000'000;
