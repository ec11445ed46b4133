#include "sim/faults.h"

#include "internal.h"

namespace sim {

namespace {
Faults active; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

Faults& faults() {
    return active;
}

void detail::reset_faults() {
    active = Faults{};
}

} // namespace sim
