#include "tools/fanout.h"

namespace tools {

// The I2C events, the most frequent, go only to the sinks that look at them.
void Fanout::add(trace::Sink& sink) {
    sinks_.push_back(&sink);
    if (sink.wants_i2c()) {
        i2c_sinks_.push_back(&sink);
    }
}

void Fanout::pa8(trace::Nanoseconds time, bool level) {
    for (auto* sink : sinks_) {
        sink->pa8(time, level);
    }
}

void Fanout::band(trace::Nanoseconds time, const trace::Band& band) {
    for (auto* sink : sinks_) {
        sink->band(time, band);
    }
}

void Fanout::tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) {
    for (auto* sink : sinks_) {
        sink->tx(time, byte, bit_period);
    }
}

void Fanout::i2c(const trace::I2cEvent& event) {
    for (auto* sink : i2c_sinks_) {
        sink->i2c(event);
    }
}

void Fanout::i2c_events(std::span<const trace::I2cEvent> events) {
    for (auto* sink : i2c_sinks_) {
        sink->i2c_events(events);
    }
}

void Fanout::variables(trace::Nanoseconds time, const trace::Variables& vars) {
    for (auto* sink : sinks_) {
        sink->variables(time, vars);
    }
}

void Fanout::reset(trace::Nanoseconds time, std::string_view cause) {
    for (trace::Sink* sink : sinks_) {
        sink->reset(time, cause);
    }
}

void Fanout::halt(trace::Nanoseconds time, std::string_view function) {
    for (auto* sink : sinks_) {
        sink->halt(time, function);
    }
}

void Fanout::end(trace::Nanoseconds time) {
    for (auto* sink : sinks_) {
        sink->end(time);
    }
}

} // namespace tools
