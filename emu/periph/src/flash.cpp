#include "emu/flash.h"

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

} // namespace

FlashInterface::Table FlashInterface::registers() {
    static constexpr Register<FlashInterface> TABLE[] = {
        {.offset = 0x00,
         .name = "ACR",
         .reset = ACR_RESET,
         .writable = ACR_WRITABLE,
         .word = &FlashInterface::acr_,
         .after_write = &FlashInterface::acr_written},
        {.offset = 0x10, .name = "SR"}, // no operation, no error
        {.offset = 0x14, .name = "CR", .reset = CR_LOCK.mask() | CR_OPTLOCK.mask()},
    };
    return TABLE;
}

uint32_t FlashInterface::latency() const {
    return ACR_LATENCY.get(acr_);
}

} // namespace emu
