// The registered sinks, in the order of registration.
#include "internal.h"

namespace sim {

namespace {
std::vector<trace::Sink*> registered; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// Those of them that look at the I2C events.
std::vector<trace::Sink*>
    i2c_registered; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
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

const std::vector<trace::Sink*>& i2c_sinks() {
    return i2c_registered;
}

void reset_sinks() {
    registered.clear();
    i2c_registered.clear();
}

} // namespace detail
} // namespace sim
