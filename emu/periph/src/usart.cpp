#include "emu/usart.h"

#include "hal_clock_math.h"

namespace emu {

namespace {

constexpr uint32_t UE = 1U << 0;
constexpr uint32_t TE = 1U << 3;
constexpr uint32_t TCIE = 1U << 6;
constexpr uint32_t TXEIE = 1U << 7;
constexpr uint32_t M0 = 1U << 12;
constexpr uint32_t OVER8 = 1U << 15;
constexpr uint32_t M1 = 1U << 28;
constexpr uint32_t TC = 1U << 6;
constexpr uint32_t TXE = 1U << 7;
constexpr uint32_t TEACK = 1U << 21;
constexpr uint32_t ISR_RESET = TXE | TC;
constexpr uint32_t ICR_MASK = 0x00121B5FU;
constexpr uint32_t TXFRQ = 1U << 4;
constexpr int USART2_IRQ = 38;
// TE is taken into account after a few kernel clocks.
constexpr uint64_t TEACK_KERNEL_CLOCKS = 4;

} // namespace

Picoseconds Usart::bit_period() const {
    const uint32_t hz = rcc_.usart2_kernel_hz();
    if (hz == 0 || brr_ < hal_math::UART_BRR_MIN) {
        return 0;
    }
    if ((cr1_ & OVER8) == 0) {
        return hal_math::uart_bit_ps(brr_, hz);
    }
    const uint32_t usartdiv = (brr_ & 0xFFF0U) | ((brr_ & 7U) << 1);
    return hal_math::uart_bit_ps(usartdiv, hz) / 2U;
}

Picoseconds Usart::frame_time() const {
    const uint32_t data_bits = (cr1_ & M1) != 0 ? 7U : ((cr1_ & M0) != 0 ? 9U : 8U);
    constexpr uint32_t stop_half_bits[] = {2, 1, 4, 3};
    const uint32_t half_bits = 2U * (1U + data_bits) + stop_half_bits[(cr2_ >> 12) & 3U];
    return bit_period() * half_bits / 2U;
}

bool Usart::transmitting() const {
    return (cr1_ & (UE | TE)) == (UE | TE);
}

std::optional<uint32_t> Usart::read(uint32_t offset) {
    switch (offset) {
    case 0x00:
        return cr1_;
    case 0x04:
        return cr2_;
    case 0x08:
        return cr3_;
    case 0x0C:
        return brr_;
    case 0x10:
        return gtpr_;
    case 0x14:
        return rtor_;
    case 0x1C:
        return isr_;
    case 0x24:
        return 0U; // RDR: nothing is ever received
    case 0x28:
        return tdr_;
    default:
        return std::nullopt;
    }
}

bool Usart::write(uint32_t offset, uint32_t value, uint32_t lanes) {
    const uint32_t v = value & lanes;
    const bool configurable = (cr1_ & UE) == 0;
    switch (offset) {
    case 0x00:
        write_cr1(merge(cr1_, value, lanes));
        break;
    case 0x04:
    case 0x08:
    case 0x0C:
        if (!configurable) {
            ctx_.warnings.report("USART2 CR2/CR3/BRR written while UE=1");
        }
        {
            uint32_t& reg = offset == 0x04 ? cr2_ : (offset == 0x08 ? cr3_ : brr_);
            reg = merge(reg, value, lanes);
            brr_ &= 0xFFFFU;
        }
        break;
    case 0x10:
        gtpr_ = merge(gtpr_, value, lanes) & 0xFFFFU;
        break;
    case 0x14:
        rtor_ = merge(rtor_, value, lanes);
        break;
    case 0x18:
        if ((v & TXFRQ) != 0) {
            isr_ |= TXE;
        }
        break;
    case 0x20:
        isr_ &= ~(v & ICR_MASK);
        break;
    case 0x28:
        tdr_ = static_cast<uint16_t>(v & 0x1FFU);
        isr_ &= ~TXE;
        if (transmitting() || shifter_busy_) {
            isr_ &= ~TC; // with the transmitter off and idle, TC stays set
        }
        if (transmitting() && !shifter_busy_) {
            load_shifter(std::max(ctx_.now(), shifter_free_));
        }
        break;
    default:
        return false;
    }
    update_irq();
    return true;
}

void Usart::write_cr1(uint32_t value) {
    const bool was_on = transmitting();
    const bool was_enabled = (cr1_ & UE) != 0;
    const uint32_t locked = 0x1000FE00U | (0x1FFFU << 16); // M, OVER8, parity, DEDT, DEAT
    if (was_enabled && ((value ^ cr1_) & locked) != 0) {
        ctx_.warnings.report("USART2 frame format changed while UE=1");
    }
    cr1_ = value & 0x1FFFFFBFU;
    if (was_enabled && (cr1_ & UE) == 0) {
        reset_flags();
        return;
    }
    if (!was_on && transmitting()) {
        transmitter_on(ctx_.now());
    } else if (was_on && !transmitting()) {
        ctx_.scheduler.cancel(teack_event_);
        teack_event_ = 0;
        isr_ &= ~TEACK;
    }
}

void Usart::transmitter_on(Picoseconds now) {
    if (bit_period() == 0) {
        ctx_.warnings.report("USART2 transmitter enabled without a valid BRR or kernel clock");
        return;
    }
    const uint32_t hz = rcc_.usart2_kernel_hz();
    ctx_.scheduler.cancel(teack_event_);
    teack_event_ =
        ctx_.scheduler.at(now + TEACK_KERNEL_CLOCKS * PS_PER_SECOND / hz, [this](Picoseconds) {
            teack_event_ = 0;
            isr_ |= TEACK;
        });
    // Setting TE sends one idle frame before the first data frame.
    shifter_free_ = std::max(shifter_free_, now) + frame_time();
    if ((isr_ & TXE) == 0 && !shifter_busy_) {
        load_shifter(shifter_free_);
    }
}

void Usart::load_shifter(Picoseconds t) {
    shifter_busy_ = true;
    shifter_event_ = ctx_.scheduler.at(t, [this](Picoseconds start) {
        const auto byte = static_cast<uint8_t>(tdr_);
        isr_ |= TXE;
        update_irq();
        if (listener_) {
            listener_(start, byte, bit_period());
        }
        shifter_free_ = start + frame_time();
        shifter_event_ =
            ctx_.scheduler.at(shifter_free_, [this](Picoseconds end) { frame_done(end); });
    });
}

void Usart::frame_done(Picoseconds t) {
    shifter_busy_ = false;
    shifter_event_ = 0;
    if ((isr_ & TXE) == 0 && transmitting()) {
        load_shifter(t);
    } else {
        isr_ |= TC;
    }
    update_irq();
}

void Usart::reset_flags() {
    ctx_.scheduler.cancel(shifter_event_);
    ctx_.scheduler.cancel(teack_event_);
    shifter_event_ = 0;
    teack_event_ = 0;
    shifter_busy_ = false;
    isr_ = ISR_RESET;
    update_irq();
}

void Usart::update_irq() {
    const bool high =
        ((cr1_ & TXEIE) != 0 && (isr_ & TXE) != 0) || ((cr1_ & TCIE) != 0 && (isr_ & TC) != 0);
    ctx_.set_irq_level(USART2_IRQ, high);
}

} // namespace emu
