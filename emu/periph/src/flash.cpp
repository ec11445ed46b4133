#include "emu/flash.h"

#include <array>

namespace emu {

std::optional<uint32_t> FlashInterface::read(uint32_t offset) {
    switch (offset) {
    case 0x00:
        return acr_;
    case 0x10:
        return 0U; // SR: no operation, no error
    case 0x14:
        return 0xC0000000U; // CR: locked
    default:
        return std::nullopt;
    }
}

bool FlashInterface::write(uint32_t offset, uint32_t value, uint32_t lanes) {
    if (offset != 0x00) {
        return false;
    }
    // ICRST and DCRST are pulses; the latency field holds 0..4.
    acr_ = merge(acr_, value, lanes) & 0x6707U;
    return true;
}

uint32_t FlashInterface::required_latency(uint32_t hclk_hz, uint32_t vos) {
    constexpr std::array<uint32_t, 5> range1 = {16'000'000, 32'000'000, 48'000'000, 64'000'000,
                                                80'000'000};
    constexpr std::array<uint32_t, 4> range2 = {6'000'000, 12'000'000, 18'000'000, 26'000'000};
    const auto pick = [hclk_hz](const auto& limits) {
        for (uint32_t ws = 0; ws < limits.size(); ++ws) {
            if (hclk_hz <= limits.at(ws)) {
                return ws;
            }
        }
        return static_cast<uint32_t>(limits.size());
    };
    return vos == 2 ? pick(range2) : pick(range1);
}

} // namespace emu
