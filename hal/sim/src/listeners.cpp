// The registered listeners, in the order of registration.
#include "internal.h"

namespace sim {

namespace {
std::vector<Listener*> registered; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

void add_listener(Listener& listener) {
    registered.push_back(&listener);
}

void remove_listener(Listener& listener) {
    std::erase(registered, &listener);
}

namespace detail {

const std::vector<Listener*>& listeners() {
    return registered;
}

void reset_listeners() {
    registered.clear();
}

} // namespace detail
} // namespace sim
