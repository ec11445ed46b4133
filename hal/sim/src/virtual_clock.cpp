// Virtual time and the SysTick timer. A tick is taken at once unless interrupts are masked or a
// handler runs; then it stays pending (one pending tick, however many fell due) and is taken as
// soon as nothing blocks it any more.
#include "internal.h"
#include "sim/clock.h"
#include "sim/stop.h"
#include "stm32l4xx_hal.h"

#include <algorithm>
#include <limits>

namespace sim {

namespace {

struct Clock {
    Nanoseconds now = 0;
    Nanoseconds run_end = NO_RUN_END;
    bool tick_running = false;
    uint32_t reload = 0;
    Picoseconds period = 0;
    Nanoseconds tick_origin = 0; // when SysTick was last programmed
    uint64_t ticks_since_origin = 0;
    Nanoseconds next_tick = 0;       // while the tick runs: when it falls due next
    Nanoseconds whole_ns_period = 0; // the period when it is a whole number of nanoseconds, else 0
    bool tick_pending = false;
    bool irq_masked = false;
    unsigned handler_depth = 0;
    bool tick_only_counts = false;
    const volatile std::sig_atomic_t* end_request = nullptr;
};

Clock timebase; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

Nanoseconds next_tick() {
    return timebase.next_tick;
}

// Each tick is timed from when SysTick was programmed, so that rounding does not add up; a
// period of whole nanoseconds adds up exactly.
void schedule_next_tick() {
    if (timebase.whole_ns_period != 0) {
        timebase.next_tick += timebase.whole_ns_period;
        return;
    }
    timebase.next_tick =
        detail::after(timebase.tick_origin, (timebase.ticks_since_origin + 1U) * timebase.period);
}

bool tick_blocked() {
    return timebase.irq_masked || timebase.handler_depth > 0U;
}

class HandlerMode {
  public:
    HandlerMode() { ++timebase.handler_depth; }
    HandlerMode(const HandlerMode&) = delete;
    HandlerMode& operator=(const HandlerMode&) = delete;
    HandlerMode(HandlerMode&&) = delete;
    HandlerMode& operator=(HandlerMode&&) = delete;
    ~HandlerMode() { --timebase.handler_depth; }
};

void take_pending_tick() {
    while (timebase.tick_pending && !tick_blocked()) {
        timebase.tick_pending = false;
        const HandlerMode mode;
        SysTick_Handler();
    }
}

void tick() {
    ++timebase.ticks_since_origin;
    schedule_next_tick();
    timebase.tick_pending = true;
    take_pending_tick();
}

[[noreturn]] void end_run() {
    timebase.now = timebase.run_end;
    detail::notify([](trace::Sink& s) { s.end(timebase.run_end); });
    throw RunEnded(timebase.run_end);
}

[[noreturn]] void halt(const char* function) {
    detail::notify([function](trace::Sink& s) {
        s.halt(timebase.now, function);
        s.end(timebase.now);
    });
    throw Halted(function, timebase.now);
}

void end_if_asked() {
    if (timebase.end_request != nullptr && *timebase.end_request != 0) {
        timebase.run_end = timebase.now;
        end_run();
    }
}

// Whether the ticks may be counted in bulk: the handler only counts them, nothing blocks it, and
// their moments are whole nanoseconds apart.
bool ticks_countable() {
    return timebase.tick_only_counts && timebase.tick_running && !tick_blocked() &&
           timebase.whole_ns_period != 0;
}

// How many ticks fall due from the next one up to `time` and before the run's end.
uint64_t countable_ticks_by(Nanoseconds time) {
    const Nanoseconds last = std::min(time, timebase.run_end - 1);
    if (timebase.next_tick > last) {
        return 0;
    }
    return static_cast<uint64_t>(last - timebase.next_tick) /
               static_cast<uint64_t>(timebase.whole_ns_period) +
           1U;
}

// Takes `count` ticks at once, as many runs of the counting handler would: uwTick moves on by
// uwTickFreq for each (modulo 2^32), and time stands at the last of them.
void count_ticks(uint64_t count) {
    const auto step = static_cast<uint64_t>(timebase.whole_ns_period);
    timebase.ticks_since_origin += count;
    timebase.now = timebase.next_tick + static_cast<Nanoseconds>((count - 1U) * step);
    timebase.next_tick += static_cast<Nanoseconds>(count * step);
    uwTick = uwTick + static_cast<uint32_t>(count * static_cast<uint64_t>(uwTickFreq));
}

// Takes every tick due up to `time` (but not at the run's end) and moves there; ends the run
// when `time` reaches its end or an end was asked for.
void move_to(Nanoseconds time) {
    end_if_asked();
    if (ticks_countable()) {
        if (const uint64_t due = countable_ticks_by(time); due != 0) {
            count_ticks(due);
        }
    }
    while (timebase.tick_running && timebase.next_tick <= time &&
           timebase.next_tick < timebase.run_end) {
        timebase.now = timebase.next_tick;
        tick();
    }
    if (time >= timebase.run_end) {
        end_run();
    }
    timebase.now = time;
}

// One pass of a spin in `function`: on to the next tick, or a halt when no tick can come.
void spin_once(const char* function) {
    if (!timebase.tick_running || tick_blocked()) {
        halt(function);
    }
    move_to(next_tick());
}

// Ticks needed from now until uwTick has moved on by `ticks` since `tickstart`, when each adds
// uwTickFreq (all there are when none adds anything). Where uwTick wraps on the way, the wait is
// not over after them and is looked at again.
uint64_t ticks_to_end_wait(uint32_t tickstart, uint64_t ticks) {
    const uint64_t passed = uwTick - tickstart;
    const auto per_tick = static_cast<uint64_t>(uwTickFreq);
    if (per_tick == 0) {
        return std::numeric_limits<uint64_t>::max();
    }
    return (ticks - passed + per_tick - 1U) / per_tick;
}

// Spins in `function` until uwTick has moved on by `ticks` since `tickstart`, each pass as
// spin_once() makes it, in one loop rather than a return to the poller at each tick. Ticks that
// only count are taken at once up to the one that ends the wait (or the run).
void spin_for_ticks(uint32_t tickstart, uint64_t ticks, const char* function) {
    while (static_cast<uint64_t>(uwTick - tickstart) < ticks) {
        end_if_asked();
        if (!timebase.tick_running || tick_blocked()) {
            halt(function);
        }
        if (timebase.next_tick >= timebase.run_end) {
            end_run();
        }
        if (ticks_countable()) {
            count_ticks(std::min(ticks_to_end_wait(tickstart, ticks),
                                 countable_ticks_by(timebase.run_end)));
            continue;
        }
        timebase.now = timebase.next_tick;
        ++timebase.ticks_since_origin;
        schedule_next_tick();
        {
            const HandlerMode mode;
            SysTick_Handler();
        }
        take_pending_tick();
    }
}

} // namespace

Nanoseconds now() {
    return timebase.now;
}

void set_run_end(Nanoseconds end) {
    timebase.run_end = end;
}

Nanoseconds run_end() {
    return timebase.run_end;
}

void set_tick_only_counts(bool only_counts) {
    timebase.tick_only_counts = only_counts;
}

void end_on_request(const volatile std::sig_atomic_t* request) {
    timebase.end_request = request;
}

void advance_by(Nanoseconds duration) {
    detail::advance_to(timebase.now + duration);
}

SysTickState systick() {
    return {timebase.tick_running, timebase.reload, timebase.period,
            timebase.tick_running ? next_tick() : 0, timebase.tick_pending};
}

bool irq_masked() {
    return timebase.irq_masked;
}

bool in_handler() {
    return timebase.handler_depth > 0U;
}

void take_exception(void (*handler)()) {
    {
        const HandlerMode mode;
        handler();
    }
    take_pending_tick();
}

void disable_irq() {
    timebase.irq_masked = true;
}

void enable_irq() {
    timebase.irq_masked = false;
    take_pending_tick();
}

void spin(const char* function) {
    spin_once(function);
}

namespace detail {

// The common case first, without a call: no tick on the way, no end.
void advance_to(Nanoseconds time) {
    const bool end_asked = timebase.end_request != nullptr && *timebase.end_request != 0;
    if (!end_asked && time < timebase.run_end &&
        !(timebase.tick_running && timebase.next_tick <= time)) {
        timebase.now = time;
        return;
    }
    move_to(time);
}

void program_systick(uint32_t reload, uint32_t hclk_hz) {
    timebase.tick_running = true;
    timebase.reload = reload;
    timebase.period = (static_cast<Picoseconds>(reload) + 1U) * 1'000'000'000'000ULL / hclk_hz;
    timebase.tick_origin = timebase.now;
    timebase.ticks_since_origin = 0;
    timebase.whole_ns_period = 0;
    schedule_next_tick();
    if (timebase.period % PS_PER_NS == 0) {
        timebase.whole_ns_period = static_cast<Nanoseconds>(timebase.period / PS_PER_NS);
    }
}

bool ms_passed(uint32_t tickstart, uint32_t ms) {
    return (uwTick - tickstart) > ms;
}

void wait_ms_passed(uint32_t tickstart, uint32_t ms, const char* function) {
    spin_for_ticks(tickstart, static_cast<uint64_t>(ms) + 1U, function);
}

void reset_clock() {
    timebase = Clock{};
}

} // namespace detail
} // namespace sim

// The only waiter of the shared tick code is HAL_Delay.
void HAL_WaitForTick(uint32_t tickstart, uint32_t ticks) {
    sim::spin_for_ticks(tickstart, ticks, "HAL_Delay");
}
