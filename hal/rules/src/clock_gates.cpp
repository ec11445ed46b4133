#include "clock_gates.h"

#include "chip_peripherals.h"

#include <algorithm>
#include <fmt/format.h>

namespace chip {

namespace {

const char* enable_register(uint32_t offset) {
    switch (offset) {
    case RCC_AHB1ENR:
        return "AHB1ENR";
    case RCC_AHB2ENR:
        return "AHB2ENR";
    case RCC_APB1ENR1:
        return "APB1ENR1";
    default:
        return "APB2ENR";
    }
}

} // namespace

std::string unclocked(std::string_view peripheral) {
    const auto* found = std::ranges::find_if(
        PERIPHERALS, [peripheral](const Peripheral& p) { return peripheral == p.name; });
    if (found == PERIPHERALS.end()) {
        return fmt::format("{} accessed while its bus clock is off", peripheral);
    }
    return fmt::format("{} accessed while its bus clock is off (RCC {} bit {})", peripheral,
                       enable_register(found->clock.enr_offset), found->clock.bit);
}

} // namespace chip
