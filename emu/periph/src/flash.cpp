#include "emu/flash.h"

#include <array>

namespace emu {

namespace {

// ACR fields. ICRST and DCRST are pulses that read back as 0.
constexpr Field ACR_LATENCY{0, 0x7U};
constexpr Field ACR_PRFTEN = bit(8);
constexpr Field ACR_ICEN = bit(9);
constexpr Field ACR_DCEN = bit(10);
constexpr Field ACR_RUN_PD = bit(13);
constexpr Field ACR_SLEEP_PD = bit(14);
constexpr uint32_t ACR_WRITABLE = ACR_LATENCY.mask() | ACR_PRFTEN.mask() | ACR_ICEN.mask() |
                                  ACR_DCEN.mask() | ACR_RUN_PD.mask() | ACR_SLEEP_PD.mask();
constexpr uint32_t ACR_RESET = ACR_ICEN.mask() | ACR_DCEN.mask();

// CR after reset: the flash and the option bytes locked.
constexpr Field CR_OPTLOCK = bit(30);
constexpr Field CR_LOCK = bit(31);

// Regulator range 2 (VOS = 2) has its own table of wait states.
constexpr uint32_t VOS_RANGE2 = 2;
// The highest HCLK for each number of wait states, in regulator ranges 1 and 2.
constexpr std::array<uint32_t, 5> RANGE1_MAX_HZ = {16'000'000, 32'000'000, 48'000'000, 64'000'000,
                                                   80'000'000};
constexpr std::array<uint32_t, 4> RANGE2_MAX_HZ = {6'000'000, 12'000'000, 18'000'000, 26'000'000};

} // namespace

FlashInterface::Table FlashInterface::registers() {
    static constexpr Register<FlashInterface> TABLE[] = {
        {.offset = 0x00,
         .name = "ACR",
         .reset = ACR_RESET,
         .writable = ACR_WRITABLE,
         .word = &FlashInterface::acr_},
        {.offset = 0x10, .name = "SR"}, // no operation, no error
        {.offset = 0x14, .name = "CR", .reset = CR_LOCK.mask() | CR_OPTLOCK.mask()},
    };
    return TABLE;
}

uint32_t FlashInterface::latency() const {
    return ACR_LATENCY.get(acr_);
}

uint32_t FlashInterface::required_latency(uint32_t hclk_hz, uint32_t vos) {
    const auto pick = [hclk_hz](const auto& limits) {
        for (uint32_t ws = 0; ws < limits.size(); ++ws) {
            if (hclk_hz <= limits.at(ws)) {
                return ws;
            }
        }
        return static_cast<uint32_t>(limits.size());
    };
    return vos == VOS_RANGE2 ? pick(RANGE2_MAX_HZ) : pick(RANGE1_MAX_HZ);
}

} // namespace emu
