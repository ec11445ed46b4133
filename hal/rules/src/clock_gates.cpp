#include "clock_gates.h"

#include <fmt/format.h>

namespace chip {

std::string unclocked(std::string_view peripheral) {
    return fmt::format("{} accessed while its bus clock is off", peripheral);
}

} // namespace chip
