#include "emu/gpio.h"

namespace emu {

namespace {

constexpr unsigned PINS = 16;
constexpr unsigned PINS_PER_AFR = 8;
constexpr uint32_t ALL = 0xFFFFFFFFU;
constexpr Field PIN_BITS{0, 0xFFFFU}; // OTYPER, IDR, ODR, BRR; BSRR's set half
constexpr Field BSRR_BR{16, 0xFFFFU};

constexpr Field MODER_MODE(unsigned n) {
    return {2U * n, 0x3U};
}
constexpr Field OTYPER_OT(unsigned n) {
    return bit(n);
}
constexpr Field OSPEEDR_OSPEED(unsigned n) {
    return {2U * n, 0x3U};
}
constexpr Field PUPDR_PUPD(unsigned n) {
    return {2U * n, 0x3U};
}
constexpr Field ODR_OD(unsigned n) {
    return bit(n);
}
constexpr Field AFSEL{0, 0xFU};
constexpr Field AFR_AFSEL(unsigned n) {
    constexpr uint32_t WIDTH = 4;
    return {WIDTH * (n % PINS_PER_AFR), AFSEL.width_mask};
}

} // namespace

GpioPort::GpioPort(Context& context, const Rcc& rcc, char letter, ClockEnable clock,
                   const GpioResetValues& reset)
    : ctx_(context), rcc_(rcc), name_(std::string("GPIO") + letter), clock_(clock),
      table_(table(reset)) {
    reset_registers();
}

std::array<Register<GpioPort>, GpioPort::REGISTERS> GpioPort::table(const GpioResetValues& reset) {
    constexpr auto CHANGED = &GpioPort::outputs_changed;
    const std::array<Register<GpioPort>, REGISTERS> registers = {{
        {.offset = 0x00,
         .name = "MODER",
         .reset = reset.moder,
         .writable = ALL,
         .word = &GpioPort::moder_,
         .after_write = CHANGED},
        {.offset = 0x04,
         .name = "OTYPER",
         .writable = PIN_BITS.mask(),
         .word = &GpioPort::otyper_,
         .after_write = CHANGED},
        {.offset = 0x08,
         .name = "OSPEEDR",
         .reset = reset.ospeedr,
         .writable = ALL,
         .word = &GpioPort::ospeedr_,
         .after_write = CHANGED},
        {.offset = 0x0C,
         .name = "PUPDR",
         .reset = reset.pupdr,
         .writable = ALL,
         .word = &GpioPort::pupdr_,
         .after_write = CHANGED},
        {.offset = 0x10, .name = "IDR", .on_read = &GpioPort::read_idr},
        {.offset = 0x14,
         .name = "ODR",
         .writable = PIN_BITS.mask(),
         .word = &GpioPort::odr_,
         .after_write = CHANGED},
        {.offset = 0x18, .name = "BSRR", .on_write = &GpioPort::write_bsrr}, // reads as zero
        {.offset = 0x20,
         .name = "AFRL",
         .writable = ALL,
         .word = &GpioPort::afrl_,
         .after_write = CHANGED},
        {.offset = 0x24,
         .name = "AFRH",
         .writable = ALL,
         .word = &GpioPort::afrh_,
         .after_write = CHANGED},
        {.offset = 0x28, .name = "BRR", .on_write = &GpioPort::write_brr}, // reads as zero
    }};
    return registers;
}

PinConfig GpioPort::pin(unsigned n) const {
    return {MODER_MODE(n).get(moder_),
            OTYPER_OT(n).get(otyper_),
            OSPEEDR_OSPEED(n).get(ospeedr_),
            PUPDR_PUPD(n).get(pupdr_),
            AFR_AFSEL(n).get(n < PINS_PER_AFR ? afrl_ : afrh_),
            ODR_OD(n).is_set(odr_)};
}

std::optional<bool> GpioPort::driven(unsigned n) const {
    const PinConfig p = pin(n);
    if (p.mode != GPIO_MODE_OUTPUT) {
        return std::nullopt;
    }
    return p.odr;
}

uint32_t GpioPort::read_idr(uint32_t /*index*/) const {
    uint32_t value = 0;
    for (unsigned n = 0; n < PINS; ++n) {
        const PinConfig p = pin(n);
        bool level = false;
        switch (p.mode) {
        case GPIO_MODE_OUTPUT:
            level = p.odr;
            break;
        case GPIO_MODE_ALTERNATE:
            level = true; // the lines in use idle high (UART) or are pulled up (I2C)
            break;
        case GPIO_MODE_INPUT:
            level = p.pull == GPIO_PULL_UP;
            break;
        default:
            break;
        }
        value |= static_cast<uint32_t>(level) << n;
    }
    return value;
}

void GpioPort::write_bsrr(const WriteAccess& access) {
    const uint32_t v = access.bits();
    odr_ = (odr_ & ~BSRR_BR.get(v)) | PIN_BITS.get(v); // set wins over reset
    outputs_changed();
}

void GpioPort::write_brr(const WriteAccess& access) {
    odr_ &= ~PIN_BITS.get(access.bits());
    outputs_changed();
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
