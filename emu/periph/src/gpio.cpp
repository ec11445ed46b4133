#include "emu/gpio.h"

namespace emu {

GpioPort::GpioPort(Context& context, const Rcc& rcc, char letter, ClockEnable clock,
                   const GpioResetValues& reset)
    : ctx_(context), rcc_(rcc), name_(std::string("GPIO") + letter), clock_(clock),
      moder_(reset.moder), ospeedr_(reset.ospeedr), pupdr_(reset.pupdr) {}

PinConfig GpioPort::pin(unsigned n) const {
    const uint32_t af = n < 8 ? (afrl_ >> (4U * n)) & 0xFU : (afrh_ >> (4U * (n - 8))) & 0xFU;
    return {(moder_ >> (2U * n)) & 3U,
            (otyper_ >> n) & 1U,
            (ospeedr_ >> (2U * n)) & 3U,
            (pupdr_ >> (2U * n)) & 3U,
            af,
            ((odr_ >> n) & 1U) != 0};
}

std::optional<bool> GpioPort::driven(unsigned n) const {
    const PinConfig p = pin(n);
    if (p.mode != 1) {
        return std::nullopt;
    }
    return p.odr;
}

uint32_t GpioPort::idr() const {
    uint32_t value = 0;
    for (unsigned n = 0; n < 16; ++n) {
        const PinConfig p = pin(n);
        bool level = false;
        switch (p.mode) {
        case 1:
            level = p.odr;
            break;
        case 2:
            level = true; // the lines in use idle high (UART) or are pulled up (I2C)
            break;
        case 0:
            level = p.pull == 1;
            break;
        default:
            break;
        }
        value |= static_cast<uint32_t>(level) << n;
    }
    return value;
}

std::optional<uint32_t> GpioPort::read(uint32_t offset) {
    switch (offset) {
    case 0x00:
        return moder_;
    case 0x04:
        return otyper_;
    case 0x08:
        return ospeedr_;
    case 0x0C:
        return pupdr_;
    case 0x10:
        return idr();
    case 0x14:
        return odr_;
    case 0x18:
    case 0x28:
        return 0U; // BSRR and BRR read as zero
    case 0x20:
        return afrl_;
    case 0x24:
        return afrh_;
    default:
        return std::nullopt;
    }
}

bool GpioPort::write(uint32_t offset, uint32_t value, uint32_t lanes) {
    switch (offset) {
    case 0x00:
        moder_ = merge(moder_, value, lanes);
        break;
    case 0x04:
        otyper_ = merge(otyper_, value, lanes) & 0xFFFFU;
        break;
    case 0x08:
        ospeedr_ = merge(ospeedr_, value, lanes);
        break;
    case 0x0C:
        pupdr_ = merge(pupdr_, value, lanes);
        break;
    case 0x14:
        odr_ = merge(odr_, value, lanes) & 0xFFFFU;
        break;
    case 0x18: {
        const uint32_t v = value & lanes;
        odr_ = (odr_ & ~(v >> 16)) | (v & 0xFFFFU); // set wins over reset
        break;
    }
    case 0x20:
        afrl_ = merge(afrl_, value, lanes);
        break;
    case 0x24:
        afrh_ = merge(afrh_, value, lanes);
        break;
    case 0x28:
        odr_ &= ~(value & lanes & 0xFFFFU);
        break;
    default:
        return false;
    }
    outputs_changed();
    return true;
}

void GpioPort::watch(unsigned n, Listener listener) {
    watched_ = n;
    listener_ = std::move(listener);
    last_driven_ = driven(n);
}

void GpioPort::outputs_changed() {
    if (!listener_) {
        return;
    }
    const std::optional<bool> now = driven(watched_);
    if (now && now != last_driven_) {
        listener_(ctx_.now(), *now);
    }
    last_driven_ = now;
}

} // namespace emu
