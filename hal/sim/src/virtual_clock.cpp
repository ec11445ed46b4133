// Virtual time and the SysTick timer. A tick is taken at once unless interrupts are masked or a
// handler runs; then it stays pending (one pending tick, however many fell due) and is taken as
// soon as nothing blocks it any more.
#include "internal.h"
#include "sim/clock.h"
#include "sim/stop.h"
#include "stm32l4xx_hal.h"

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

// Takes every tick due up to `time` (but not at the run's end) and moves there; ends the run
// when `time` reaches its end or an end was asked for.
void move_to(Nanoseconds time) {
    if (timebase.end_request != nullptr && *timebase.end_request != 0) {
        timebase.run_end = timebase.now;
        end_run();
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

// Spins in `function` until `done()` holds, each pass as spin_once() makes it, in one loop
// rather than a return to the poller at each tick: a pass takes exactly the next tick (the
// handler at once, as nothing blocks it), unless it falls at or after the run's end.
template <typename Done> void spin_until(Done done, const char* function) {
    while (!done()) {
        if (timebase.end_request != nullptr && *timebase.end_request != 0) {
            timebase.run_end = timebase.now;
            end_run();
        }
        if (!timebase.tick_running || tick_blocked()) {
            halt(function);
        }
        if (timebase.next_tick >= timebase.run_end) {
            end_run();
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

void advance_to(Nanoseconds time) {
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
    spin_until([=] { return ms_passed(tickstart, ms); }, function);
}

void reset_clock() {
    timebase = Clock{};
}

} // namespace detail
} // namespace sim

// The only waiter of the shared tick code is HAL_Delay.
void HAL_WaitForTick(uint32_t tickstart, uint32_t ticks) {
    sim::spin_until([=] { return uwTick - tickstart >= ticks; }, "HAL_Delay");
}
