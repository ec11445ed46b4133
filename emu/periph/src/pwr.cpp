#include "emu/pwr.h"

namespace emu {

namespace {
constexpr uint32_t VOSF = 1U << 10;
constexpr uint32_t VOS_MASK = 3U << 9;
// Time for the regulator to reach a new range: not given in the sources at hand; tens of µs.
constexpr Picoseconds VOS_SETTLE = 20'000'000;
} // namespace

std::optional<uint32_t> Pwr::read(uint32_t offset) {
    switch (offset) {
    case 0x00:
        return cr1_;
    case 0x04:
        return cr2_;
    case 0x08:
        return cr3_;
    case 0x0C:
        return cr4_;
    case 0x10:
        return 0U;
    case 0x14:
        return sr2_;
    default:
        return std::nullopt;
    }
}

bool Pwr::write(uint32_t offset, uint32_t value, uint32_t lanes) {
    switch (offset) {
    case 0x00: {
        uint32_t next = merge(cr1_, value, lanes) & 0x0000C707U;
        const uint32_t vos_field = (next & VOS_MASK) >> 9;
        if (vos_field == 0 || vos_field == 3) {
            ctx_.warnings.report("PWR_CR1.VOS set to a reserved range");
            next = (next & ~VOS_MASK) | (cr1_ & VOS_MASK);
        }
        if (((next ^ cr1_) & VOS_MASK) != 0) {
            sr2_ |= VOSF;
            ctx_.scheduler.cancel(settle_event_);
            settle_event_ = ctx_.scheduler.at(ctx_.now() + VOS_SETTLE, [this](Picoseconds) {
                settle_event_ = 0;
                sr2_ &= ~VOSF;
            });
        }
        cr1_ = next;
        return true;
    }
    case 0x04:
        cr2_ = merge(cr2_, value, lanes) & 0x000006FFU;
        return true;
    case 0x08:
        cr3_ = merge(cr3_, value, lanes);
        return true;
    case 0x0C:
        cr4_ = merge(cr4_, value, lanes);
        return true;
    case 0x18:
        return true; // SCR: no wake-up flags are ever set
    default:
        return false;
    }
}

} // namespace emu
