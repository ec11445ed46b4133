// The registered sinks, in the order of registration.
#include "internal.h"

namespace sim {

namespace {
std::vector<trace::Sink*> registered; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

void add_sink(trace::Sink& sink) {
    registered.push_back(&sink);
}

void remove_sink(trace::Sink& sink) {
    std::erase(registered, &sink);
}

namespace detail {

const std::vector<trace::Sink*>& sinks() {
    return registered;
}

void reset_sinks() {
    registered.clear();
}

} // namespace detail
} // namespace sim
