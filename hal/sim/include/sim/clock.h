// The virtual clock, the SysTick timer and the core's interrupt state. Time moves only when the
// firmware waits (delays, transfers, bounded waits, spins) or a host program advances it; every
// tick due on the way is taken in order.
#pragma once

#include "sim/time.h"

#include <csignal>
#include <cstdint>
#include <limits>

namespace sim {

inline constexpr Nanoseconds NO_RUN_END = std::numeric_limits<Nanoseconds>::max();

Nanoseconds now();
// The run ends (sim::RunEnded) when virtual time reaches `end`; NO_RUN_END after a reset.
void set_run_end(Nanoseconds end);
Nanoseconds run_end();
// The run also ends, at the virtual time it has reached, once `*request` is non-zero: a flag a
// signal handler may set. nullptr (after a reset) for none.
void end_on_request(const volatile std::sig_atomic_t* request);
// Tells that the tick handler does nothing but count the tick as HAL_IncTick does (uwTick moves
// on by uwTickFreq), so that ticks nothing blocks may be counted in bulk, up to the one that can
// end a wait, instead of running the handler for each: the run is the same, only faster. Off by
// default and after a reset.
void set_tick_only_counts(bool only_counts);
// Moves virtual time on by `duration`, taking the ticks due on the way.
void advance_by(Nanoseconds duration);

struct SysTickState {
    bool running = false;
    uint32_t reload = 0;
    Picoseconds period = 0;
    Nanoseconds next_tick = 0; // when running
    bool pending = false;      // due while interrupts were masked or a handler ran
};
SysTickState systick();

bool irq_masked();
bool in_handler();
// Runs `handler` as the core runs an exception: nothing of lower priority (the tick) can interrupt
// it, so a spin inside it is a halt.
void take_exception(void (*handler)());

} // namespace sim
