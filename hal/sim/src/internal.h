// What the parts of the simulated HAL share among themselves and never show to the host.
#pragma once

#include "chip_signals.h"
#include "sim/clock_tree.h"
#include "sim/sinks.h"
#include "sim/time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The firmware's tick handler, which the simulated SysTick calls as the core would.
extern "C" void SysTick_Handler();

namespace sim::detail {

// Virtual clock.
void advance_to(Nanoseconds time);
// The moment `elapsed` after `anchor`; long runs of bits are timed from their anchor so that
// rounding does not add up.
constexpr Nanoseconds after(Nanoseconds anchor, Picoseconds elapsed) {
    return anchor + static_cast<Nanoseconds>(elapsed / PS_PER_NS);
}
void program_systick(uint32_t reload, uint32_t hclk_hz);
// True once more than `ms` ticks have passed since `tickstart` (unsigned, across the wrap).
bool ms_passed(uint32_t tickstart, uint32_t ms);
// Spins in `function` until more than `ms` ticks have passed since `tickstart`.
void wait_ms_passed(uint32_t tickstart, uint32_t ms, const char* function);
void reset_clock();

// Sinks. I2C events are held and handed to the sinks that look at them together: at the end of
// a transaction, when the hold is full, and before any other event, so that the order stays.
const std::vector<trace::Sink*>& sinks();
void hold_i2c_event(const trace::I2cEvent& event);
void hand_over_i2c_events();
template <typename Call> void notify(Call call) {
    hand_over_i2c_events();
    for (trace::Sink* sink : sinks()) {
        call(*sink);
    }
}
void reset_sinks();

// Warnings, each text once.
void warn(std::string text);
// Whether the signal reaches its pin as port A is set now; what is wrong is warned of.
bool reaches_pin(const chip::SignalPin& signal);
void reset_warnings();
// Names each clock limit the settings now break (once each); the chip runs on.
void check_clock_limits();

// Models and their reset.
ClockTree& clock_tree_state();
// Whether the bus prescaler fields name a division.
bool valid_bus_divisions(uint32_t ahb, uint32_t apb1, uint32_t apb2);
// The fewest flash wait states for HCLK in the present voltage range; none when the range
// cannot run that fast.
std::optional<uint32_t> flash_latency_for(uint32_t hclk_hz);
void reset_clock_tree();
void reset_faults();
void reset_nvic();
void reset_scb();
void reset_gpio();
void reset_i2c();
void reset_i2c_bus();
void reset_usart();
void reset_usb();

} // namespace sim::detail
