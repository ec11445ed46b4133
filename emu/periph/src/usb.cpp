#include "emu/usb.h"

namespace emu {

namespace {
constexpr uint32_t FRES = 1U << 0;
constexpr uint32_t RESET = 1U << 10;
constexpr uint32_t ISTR_CLEARABLE = 0x7F80U; // L1REQ ... PMAOVR (CTR is read-only)
constexpr uint32_t PMA_OFFSET = 0x400U;
constexpr uint32_t DPPU = 1U << 15;
constexpr int USB_IRQ = 67;
} // namespace

std::optional<uint32_t> UsbDevice::read(uint32_t offset) {
    if (offset >= PMA_OFFSET) {
        return pma_.at((offset - PMA_OFFSET) / 4U);
    }
    if (offset < 0x20) {
        return epr_.at(offset / 4U);
    }
    switch (offset) {
    case 0x40:
        return cntr_;
    case 0x44:
        return istr_;
    case 0x48:
        return 0U; // FNR: no frames, the bus is idle
    case 0x4C:
        return daddr_;
    case 0x50:
        return btable_;
    case 0x54:
        return lpmcsr_;
    case 0x58:
        return bcdr_;
    default:
        return std::nullopt;
    }
}

bool UsbDevice::write(uint32_t offset, uint32_t value, uint32_t lanes) {
    if (offset >= PMA_OFFSET) {
        uint32_t& word = pma_.at((offset - PMA_OFFSET) / 4U);
        word = merge(word, value, lanes);
        return true;
    }
    if (offset < 0x20) {
        // Only the plain fields: EA, EP_KIND, EP_TYPE (the toggle bits need a host).
        uint32_t& epr = epr_.at(offset / 4U);
        epr = (epr & ~0x070FU) | (value & lanes & 0x070FU);
        return true;
    }
    switch (offset) {
    case 0x40:
        cntr_ = merge(cntr_, value, lanes) & 0xFFBFU;
        if ((cntr_ & FRES) != 0) {
            istr_ |= RESET; // a forced reset is seen as a USB reset
        }
        break;
    case 0x44:
        istr_ &= (value & lanes) | ~ISTR_CLEARABLE;
        break;
    case 0x4C:
        daddr_ = merge(daddr_, value, lanes) & 0xFFU;
        break;
    case 0x50:
        btable_ = merge(btable_, value, lanes) & 0xFFF8U;
        break;
    case 0x54:
        lpmcsr_ = merge(lpmcsr_, value, lanes) & 0x0BU;
        break;
    case 0x58: {
        const uint32_t next = merge(bcdr_, value, lanes) & 0x800FU;
        if ((next & DPPU) != 0 && (bcdr_ & DPPU) == 0 && rcc_.clk48_hz() != 48'000'000U) {
            ctx_.warnings.report("USB D+ pull-up switched on without a 48 MHz clock");
        }
        bcdr_ = next;
        break;
    }
    default:
        return false;
    }
    update_irq();
    return true;
}

void UsbDevice::update_irq() {
    // CNTR bits 15..7 mask the ISTR bits of the same position.
    ctx_.set_irq_level(USB_IRQ, (cntr_ & istr_ & 0xFF80U) != 0);
}

} // namespace emu
