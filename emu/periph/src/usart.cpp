#include "emu/usart.h"

#include "hal_clock_math.h"

#include <algorithm>
#include <array>

namespace emu {

namespace {

// CR1
constexpr Field CR1_UE = bit(0);
constexpr Field CR1_TE = bit(3);
constexpr Field CR1_TCIE = bit(6);
constexpr Field CR1_TXEIE = bit(7);
constexpr Field CR1_M0 = bit(12);
constexpr Field CR1_OVER8 = bit(15);
constexpr Field CR1_M1 = bit(28);
constexpr Field CR1_UE_TO_M1{0, 0x1FFFFFFFU}; // bits 29..31 are reserved
// The frame format, fixed while UE is set: PS PCE WAKE M0 MME CMIE OVER8 DEDT DEAT RTOIE
// EOBIE M1.
constexpr Field CR1_FRAME{9, 0xFFFFFU};
constexpr uint32_t UE = CR1_UE.mask();
constexpr uint32_t TE = CR1_TE.mask();

// CR2: the stop bits (1, 0.5, 2, 1.5) in half bits.
constexpr Field CR2_STOP{12, 0x3U};
constexpr std::array<uint32_t, 4> STOP_HALF_BITS = {2, 1, 4, 3};
constexpr uint32_t DATA_BITS_7 = 7;
constexpr uint32_t DATA_BITS_8 = 8;
constexpr uint32_t DATA_BITS_9 = 9;

// BRR with OVER8: the fraction has three bits and counts double.
constexpr Field BRR_BRR{0, 0xFFFFU};
constexpr Field BRR_MANTISSA{4, 0xFFFU};
constexpr Field BRR_FRACTION8{0, 0x7U};

constexpr Field GTPR_GT_PSC{0, 0xFFFFU};
constexpr Field RQR_TXFRQ = bit(4);

// ISR
constexpr Field ISR_TC = bit(6);
constexpr Field ISR_TXE = bit(7);
constexpr Field ISR_TEACK = bit(21);
constexpr uint32_t TC = ISR_TC.mask();
constexpr uint32_t TXE = ISR_TXE.mask();
constexpr uint32_t TEACK = ISR_TEACK.mask();
constexpr uint32_t ISR_RESET = TXE | TC;

// ICR: PECF FECF NCF ORECF IDLECF, TCCF, LBDCF CTSCF, RTOCF EOBCF, CMCF, WUCF.
constexpr Field ICR_PE_TO_IDLE{0, 0x1FU};
constexpr Field ICR_TCCF = bit(6);
constexpr Field ICR_LBD_CTS{8, 0x3U};
constexpr Field ICR_RTO_EOB{11, 0x3U};
constexpr Field ICR_CMCF = bit(17);
constexpr Field ICR_WUCF = bit(20);
constexpr uint32_t ICR_MASK = ICR_PE_TO_IDLE.mask() | ICR_TCCF.mask() | ICR_LBD_CTS.mask() |
                              ICR_RTO_EOB.mask() | ICR_CMCF.mask() | ICR_WUCF.mask();

constexpr Field TDR_TDR{0, 0x1FFU};
constexpr uint32_t ALL = 0xFFFFFFFFU;

// TE is taken into account after a few kernel clocks.
constexpr uint64_t TEACK_KERNEL_CLOCKS = 4;

} // namespace

Usart::Usart(Context& context, const Rcc& rcc) : ctx_(context), rcc_(rcc) {
    reset_registers();
}

Usart::Table Usart::registers() {
    constexpr auto IRQ = &Usart::update_irq;
    constexpr auto CONFIGURABLE = &Usart::check_configurable;
    static constexpr Register<Usart> TABLE[] = {
        {.offset = 0x00,
         .name = "CR1",
         .writable = CR1_UE_TO_M1.mask(),
         .word = &Usart::cr1_,
         .on_write = &Usart::write_cr1,
         .after_write = IRQ},
        {.offset = 0x04,
         .name = "CR2",
         .writable = ALL,
         .word = &Usart::cr2_,
         .before_write = CONFIGURABLE,
         .after_write = IRQ},
        {.offset = 0x08,
         .name = "CR3",
         .writable = ALL,
         .word = &Usart::cr3_,
         .before_write = CONFIGURABLE,
         .after_write = IRQ},
        {.offset = 0x0C,
         .name = "BRR",
         .writable = BRR_BRR.mask(),
         .word = &Usart::brr_,
         .before_write = CONFIGURABLE,
         .after_write = IRQ},
        {.offset = 0x10,
         .name = "GTPR",
         .writable = GTPR_GT_PSC.mask(),
         .word = &Usart::gtpr_,
         .after_write = IRQ},
        {.offset = 0x14,
         .name = "RTOR",
         .writable = ALL,
         .word = &Usart::rtor_,
         .after_write = IRQ},
        {.offset = 0x18,
         .name = "RQR",
         .writable = RQR_TXFRQ.mask(),
         .on_write = &Usart::write_rqr,
         .after_write = IRQ},
        {.offset = 0x1C, .name = "ISR", .reset = ISR_RESET, .word = &Usart::isr_},
        {.offset = 0x20,
         .name = "ICR",
         .writable = ICR_MASK,
         .on_write = &Usart::write_icr,
         .after_write = IRQ},
        // Nothing is ever received; a read would clear RXNE.
        {.offset = 0x24, .name = "RDR", .read_has_side_effects = true},
        {.offset = 0x28,
         .name = "TDR",
         .writable = TDR_TDR.mask(),
         .on_read = &Usart::read_tdr,
         .on_write = &Usart::write_tdr,
         .after_write = IRQ},
    };
    return TABLE;
}

Picoseconds Usart::bit_period() const {
    const uint32_t hz = rcc_.usart2_kernel_hz();
    if (hz == 0 || brr_ < hal_math::UART_BRR_MIN) {
        return 0;
    }
    if (!CR1_OVER8.is_set(cr1_)) {
        return hal_math::uart_bit_ps(brr_, hz);
    }
    const uint32_t usartdiv = (brr_ & BRR_MANTISSA.mask()) | (BRR_FRACTION8.get(brr_) << 1U);
    return hal_math::uart_bit_ps(usartdiv, hz) / 2U;
}

Picoseconds Usart::frame_time() const {
    const uint32_t data_bits =
        CR1_M1.is_set(cr1_) ? DATA_BITS_7 : (CR1_M0.is_set(cr1_) ? DATA_BITS_9 : DATA_BITS_8);
    const uint32_t half_bits = 2U * (1U + data_bits) + STOP_HALF_BITS.at(CR2_STOP.get(cr2_));
    return bit_period() * half_bits / 2U;
}

bool Usart::transmitting() const {
    return (cr1_ & (UE | TE)) == (UE | TE);
}

uint32_t Usart::read_tdr(uint32_t /*index*/) const {
    return tdr_;
}

void Usart::check_configurable(const WriteAccess& /*access*/) {
    if (CR1_UE.is_set(cr1_)) {
        ctx_.warnings.report("USART2 CR2/CR3/BRR written while UE=1");
    }
}

void Usart::write_rqr(const WriteAccess& access) {
    if (RQR_TXFRQ.is_set(access.bits())) {
        isr_ |= TXE;
    }
}

void Usart::write_icr(const WriteAccess& access) {
    isr_ &= ~(access.bits() & access.writable);
}

void Usart::write_tdr(const WriteAccess& access) {
    tdr_ = static_cast<uint16_t>(access.bits() & access.writable);
    isr_ &= ~TXE;
    if (transmitting() || shifter_busy_) {
        isr_ &= ~TC; // with the transmitter off and idle, TC stays set
    }
    if (transmitting() && !shifter_busy_) {
        load_shifter(std::max(ctx_.now(), shifter_free_));
    }
}

void Usart::write_cr1(const WriteAccess& access) {
    const uint32_t value = access.merged(cr1_);
    const bool was_on = transmitting();
    const bool was_enabled = CR1_UE.is_set(cr1_);
    if (was_enabled && ((value ^ cr1_) & CR1_FRAME.mask()) != 0) {
        ctx_.warnings.report("USART2 frame format changed while UE=1");
    }
    cr1_ = value & access.writable;
    if (was_enabled && !CR1_UE.is_set(cr1_)) {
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
    const bool high = (CR1_TXEIE.is_set(cr1_) && ISR_TXE.is_set(isr_)) ||
                      (CR1_TCIE.is_set(cr1_) && ISR_TC.is_set(isr_));
    ctx_.set_irq_level(USART2_IRQ, high);
}

} // namespace emu
