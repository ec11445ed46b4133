// The registered sinks, in the order of registration.
#include "internal.h"

#include <array>
#include <span>

namespace sim {

namespace {
std::vector<trace::Sink*> registered; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// Those of them that look at the I2C events.
std::vector<trace::Sink*>
    i2c_registered; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// I2C events not yet handed to the sinks: they go together, before any other event.
constexpr std::size_t HELD_MOST = 64;
std::array<trace::I2cEvent, HELD_MOST>
    held;                   // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::size_t held_count = 0; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

void add_sink(trace::Sink& sink) {
    registered.push_back(&sink);
    if (sink.wants_i2c()) {
        i2c_registered.push_back(&sink);
    }
}

void remove_sink(trace::Sink& sink) {
    std::erase(registered, &sink);
    std::erase(i2c_registered, &sink);
}

namespace detail {

const std::vector<trace::Sink*>& sinks() {
    return registered;
}

void hold_i2c_event(const trace::I2cEvent& event) {
    if (i2c_registered.empty()) {
        return;
    }
    if (held_count == held.size()) {
        hand_over_i2c_events();
    }
    held.at(held_count++) = event;
}

void hand_over_i2c_events() {
    if (held_count == 0) {
        return;
    }
    const std::span<const trace::I2cEvent> events(held.data(), held_count);
    held_count = 0;
    for (trace::Sink* sink : i2c_registered) {
        sink->i2c_events(events);
    }
}

void reset_sinks() {
    registered.clear();
    i2c_registered.clear();
    held_count = 0;
}

} // namespace detail
} // namespace sim
