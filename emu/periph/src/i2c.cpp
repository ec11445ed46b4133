#include "emu/i2c.h"

#include "i2c_addressing.h"

#include "hal_clock_math.h"

namespace emu {

namespace {

// CR1
constexpr Field CR1_PE = bit(0);
constexpr Field CR1_TXIE = bit(1);
constexpr Field CR1_RXIE = bit(2);
constexpr Field CR1_NACKIE = bit(4);
constexpr Field CR1_STOPIE = bit(5);
constexpr Field CR1_TCIE = bit(6);
constexpr Field CR1_ERRIE = bit(7);
constexpr Field CR1_DNF{8, 0xFU};
constexpr Field CR1_ANFOFF = bit(12);
constexpr Field CR1_LOW{0, 0x1FFFU};  // PE ... ANFOFF
constexpr Field CR1_HIGH{14, 0x3FFU}; // TXDMAEN ... PECEN
constexpr uint32_t CR1_FILTERS = CR1_DNF.mask() | CR1_ANFOFF.mask();

// CR2
constexpr Field CR2_SADD{0, 0x3FFU};
constexpr Field CR2_RD_WRN = bit(10);
constexpr Field CR2_ADD10 = bit(11);
constexpr Field CR2_HEAD10R = bit(12);
constexpr Field CR2_START = bit(13);
constexpr Field CR2_STOP = bit(14);
constexpr Field CR2_NACK = bit(15);
constexpr Field CR2_NBYTES{16, 0xFFU};
constexpr Field CR2_RELOAD = bit(24);
constexpr Field CR2_AUTOEND = bit(25);
constexpr Field CR2_ALL{0, 0x7FFFFFFU}; // up to PECBYTE
constexpr uint32_t CR2_LOCKED_WHILE_START =
    CR2_SADD.mask() | CR2_RD_WRN.mask() | CR2_ADD10.mask() | CR2_HEAD10R.mask() | CR2_NBYTES.mask();

// OAR1, OAR2: the own addresses with their enables.
constexpr Field OAR1_OA1{0, 0x7FFU}; // with OA1MODE
constexpr Field OAR2_OA2{1, 0x3FFU}; // OA2 and OA2MSK
constexpr Field OAR_EN = bit(15);

// TIMINGR: PRESC, SCLDEL, SDADEL, SCLH, SCLL (bits 24..27 are reserved).
constexpr Field TIMINGR_PRESC{28, 0xFU};
constexpr Field TIMINGR_DELAYS_AND_PERIOD{0, 0xFFFFFFU};

// ISR flags.
constexpr Field ISR_TXE = bit(0);
constexpr Field ISR_TXIS = bit(1);
constexpr Field ISR_RXNE = bit(2);
constexpr Field ISR_NACKF = bit(4);
constexpr Field ISR_STOPF = bit(5);
constexpr Field ISR_TC = bit(6);
constexpr Field ISR_TCR = bit(7);
constexpr Field ISR_ERRORS{8, 0x3FU}; // BERR ARLO OVR PECERR TIMEOUT ALERT
constexpr Field ISR_BUSY = bit(15);
constexpr uint32_t TXIS = ISR_TXIS.mask();
constexpr uint32_t RXNE = ISR_RXNE.mask();
constexpr uint32_t NACKF = ISR_NACKF.mask();
constexpr uint32_t STOPF = ISR_STOPF.mask();
constexpr uint32_t TC = ISR_TC.mask();
constexpr uint32_t TCR = ISR_TCR.mask();

// ICR: ADDRCF, NACKCF, STOPCF and the error flags.
constexpr Field ICR_ADDR_NACK_STOP{3, 0x7U};
constexpr uint32_t ICR_MASK = ICR_ADDR_NACK_STOP.mask() | ISR_ERRORS.mask();

constexpr uint32_t ALL = 0xFFFFFFFFU;
constexpr Field DATA{0, 0xFFU}; // TXDR, RXDR

// The bits of one byte on the bus: eight and the acknowledge.
constexpr uint32_t BYTE_BITS = 9;

constexpr int EV_IRQ = chip::I2C1_BLOCK.irq;
constexpr int ER_IRQ = chip::I2C1_BLOCK.irq_2;

constexpr devices::Nanoseconds ns(Picoseconds t) {
    constexpr Picoseconds PS_PER_NS = 1000;
    return static_cast<devices::Nanoseconds>(t / PS_PER_NS);
}

} // namespace

I2cMaster::I2cMaster(Context& context, const Rcc& rcc, const ChipFaults& faults)
    : ctx_(context), rcc_(rcc), faults_(faults) {
    reset_registers();
}

I2cMaster::Table I2cMaster::registers() {
    static constexpr Register<I2cMaster> TABLE[] = {
        {.offset = 0x00,
         .name = "CR1",
         .writable = CR1_LOW.mask() | CR1_HIGH.mask(),
         .word = &I2cMaster::cr1_,
         .on_write = &I2cMaster::write_cr1},
        {.offset = 0x04,
         .name = "CR2",
         .writable = CR2_ALL.mask(),
         .word = &I2cMaster::cr2_,
         .on_write = &I2cMaster::write_cr2},
        {.offset = 0x08,
         .name = "OAR1",
         .writable = OAR1_OA1.mask() | OAR_EN.mask(),
         .word = &I2cMaster::oar1_},
        {.offset = 0x0C,
         .name = "OAR2",
         .writable = OAR2_OA2.mask() | OAR_EN.mask(),
         .word = &I2cMaster::oar2_},
        {.offset = 0x10,
         .name = "TIMINGR",
         .writable = TIMINGR_PRESC.mask() | TIMINGR_DELAYS_AND_PERIOD.mask(),
         .word = &I2cMaster::timingr_,
         .on_write = &I2cMaster::write_timingr},
        {.offset = 0x14, .name = "TIMEOUTR", .writable = ALL, .word = &I2cMaster::timeoutr_},
        {.offset = 0x18,
         .name = "ISR",
         .writable = ISR_TXE.mask(),
         .on_read = &I2cMaster::read_isr,
         .on_write = &I2cMaster::write_isr},
        {.offset = 0x1C, .name = "ICR", .writable = ICR_MASK, .on_write = &I2cMaster::write_icr},
        {.offset = 0x20, .name = "PECR"}, // no PEC in use
        {.offset = 0x24,
         .name = "RXDR",
         .on_read = &I2cMaster::read_rxdr,
         .after_read = &I2cMaster::rxdr_taken,
         .read_has_side_effects = true},
        {.offset = 0x28,
         .name = "TXDR",
         .writable = DATA.mask(),
         .on_read = &I2cMaster::read_txdr,
         .on_write = &I2cMaster::write_txdr},
    };
    return TABLE;
}

uint32_t I2cMaster::isr() const {
    const bool stuck = faults_.i2c_bus_stuck && CR1_PE.is_set(cr1_);
    return flags_ | ISR_TXE.val(static_cast<uint32_t>(txe_)) |
           ISR_BUSY.val(static_cast<uint32_t>(busy_ || stuck));
}

bool I2cMaster::analog_filter_on() const {
    return !CR1_ANFOFF.is_set(cr1_);
}

uint32_t I2cMaster::digital_filter() const {
    return CR1_DNF.get(cr1_);
}

uint32_t I2cMaster::nbytes() const {
    return CR2_NBYTES.get(cr2_);
}

bool I2cMaster::reading() const {
    return CR2_RD_WRN.is_set(cr2_);
}

uint32_t I2cMaster::read_isr(uint32_t /*index*/) const {
    return isr();
}

uint32_t I2cMaster::read_rxdr(uint32_t /*index*/) const {
    return rxdr_;
}

uint32_t I2cMaster::read_txdr(uint32_t /*index*/) const {
    return txdr_;
}

// Reading RXDR empties it; a byte held back while it was full follows.
void I2cMaster::rxdr_taken() {
    if ((flags_ & RXNE) == 0) {
        return;
    }
    flags_ &= ~RXNE;
    if (phase_ == Phase::WaitRx) {
        deliver(held_);
        if (count_ < nbytes()) {
            receive(ctx_.now());
        } else {
            transfer_done(ctx_.now());
        }
    }
    update_irq();
}

void I2cMaster::write_timingr(const WriteAccess& access) {
    if (CR1_PE.is_set(cr1_)) {
        ctx_.warnings.report("I2C1 TIMINGR written while PE=1 (ignored)");
    } else {
        timingr_ = access.apply(timingr_);
    }
}

void I2cMaster::write_isr(const WriteAccess& access) {
    if (ISR_TXE.is_set(access.bits())) {
        txe_ = true; // flush TXDR
    }
}

void I2cMaster::write_icr(const WriteAccess& access) {
    flags_ &= ~(access.bits() & access.writable);
    update_irq();
}

void I2cMaster::write_txdr(const WriteAccess& access) {
    if (!CR1_PE.is_set(cr1_) || !txe_) {
        return;
    }
    txdr_ = static_cast<uint8_t>(access.bits());
    txe_ = false;
    flags_ &= ~TXIS;
    if (phase_ == Phase::WaitTx) {
        send(ctx_.now());
    }
    update_irq();
}

void I2cMaster::write_cr1(const WriteAccess& access) {
    uint32_t value = access.merged(cr1_);
    const bool was_on = CR1_PE.is_set(cr1_);
    if (was_on && ((value ^ cr1_) & CR1_FILTERS) != 0) {
        ctx_.warnings.report("I2C1 noise filters changed while PE=1 (ignored)");
        value = (value & ~CR1_FILTERS) | (cr1_ & CR1_FILTERS);
    }
    cr1_ = value & access.writable;
    if (was_on && !CR1_PE.is_set(cr1_)) {
        software_reset();
    }
    update_irq();
}

void I2cMaster::software_reset() {
    ctx_.scheduler.cancel(event_);
    event_ = 0;
    if (target_ != nullptr) {
        target_->stop(ns(ctx_.now()));
        target_ = nullptr;
    }
    phase_ = Phase::Idle;
    flags_ = 0;
    txe_ = true;
    busy_ = false;
    stop_requested_ = false;
    cr2_ &= ~(CR2_START.mask() | CR2_STOP.mask() | CR2_NACK.mask());
}

void I2cMaster::write_cr2(const WriteAccess& access) {
    uint32_t value = access.merged(cr2_);
    if (CR2_START.is_set(cr2_)) {
        value = (value & ~CR2_LOCKED_WHILE_START) | (cr2_ & CR2_LOCKED_WHILE_START);
    }
    cr2_ = value & access.writable;
    if (!CR1_PE.is_set(cr1_)) {
        cr2_ &= ~(CR2_START.mask() | CR2_STOP.mask());
        return;
    }
    const Picoseconds now = ctx_.now();
    if (CR2_START.is_set(cr2_) && (phase_ == Phase::Idle || phase_ == Phase::Complete)) {
        if (faults_.i2c_bus_stuck) {
            return; // the bus never becomes free
        }
        if (scl_period() == 0) {
            ctx_.warnings.report("I2C1 started without a kernel clock");
            return;
        }
        flags_ &= ~TC;
        start(now);
    } else if (CR2_STOP.is_set(cr2_)) {
        if (phase_ == Phase::Complete) {
            flags_ &= ~TC;
            stop(now);
        } else if (phase_ != Phase::Idle && phase_ != Phase::Stop) {
            stop_requested_ = true;
        }
    } else if (phase_ == Phase::Reload && nbytes() != 0) {
        flags_ &= ~TCR;
        count_ = 0;
        if (reading()) {
            receive(now);
        } else {
            need_tx(now);
        }
    }
    update_irq();
}

Picoseconds I2cMaster::scl_period() const {
    const uint32_t hz = rcc_.i2c1_kernel_hz();
    return hz == 0 ? 0 : hal_math::i2c_scl_period_ps(timingr_, hz);
}

Picoseconds I2cMaster::scl_low() const {
    const uint32_t hz = rcc_.i2c1_kernel_hz();
    return hz == 0 ? 0 : hal_math::i2c_scl_low_ps(timingr_, hz);
}

void I2cMaster::after(Picoseconds t, std::function<void(Picoseconds)> action) {
    event_ = ctx_.scheduler.at(t, [this, action = std::move(action)](Picoseconds at) {
        event_ = 0;
        action(at);
        update_irq();
    });
}

void I2cMaster::emit(trace::I2cEvent::Kind kind, Picoseconds t, uint8_t value, bool ack) {
    if (listener_ && on_bus_) {
        listener_(trace::I2cEvent{kind, ns(t), value, ack, scl_period(), scl_low()});
    }
}

void I2cMaster::start(Picoseconds t) {
    on_bus_ = !bus_check_ || bus_check_();
    emit(busy_ ? trace::I2cEvent::Kind::Restart : trace::I2cEvent::Kind::Start, t);
    busy_ = true;
    phase_ = Phase::Address;
    const Picoseconds first_bit = t + scl_period() / 2U;
    after(first_bit + BYTE_BITS * scl_period(),
          [this, first_bit](Picoseconds) { address_done(first_bit); });
}

void I2cMaster::address_done(Picoseconds start_time) {
    const Picoseconds end = start_time + BYTE_BITS * scl_period();
    cr2_ &= ~CR2_START.mask();
    // In 10-bit mode the header goes first, which no device with a 7-bit address answers.
    const uint8_t byte =
        CR2_ADD10.is_set(cr2_)
            ? chip::ten_bit_header(CR2_SADD.get(cr2_), reading())
            : static_cast<uint8_t>((CR2_SADD.get(cr2_) & 0xFEU) | CR2_RD_WRN.get(cr2_));
    const auto found = targets_.find(static_cast<uint8_t>(byte >> 1U));
    devices::I2cTarget* target = found == targets_.end() || !on_bus_ ? nullptr : found->second;
    const bool ack = target != nullptr && target->start(reading(), ns(start_time));
    emit(trace::I2cEvent::Kind::Byte, start_time, byte, ack);
    if (!ack) {
        if (target_ != nullptr) {
            target_->stop(ns(end)); // a repeated start that nobody answered ends the last one
            target_ = nullptr;
        }
        flags_ |= NACKF;
        stop(end);
        return;
    }
    target_ = target;
    count_ = 0;
    if (nbytes() == 0) {
        transfer_done(end);
    } else if (reading()) {
        receive(end);
    } else {
        need_tx(end);
    }
}

void I2cMaster::need_tx(Picoseconds t) {
    if (!txe_) {
        send(t);
        return;
    }
    flags_ |= TXIS;
    phase_ = Phase::WaitTx;
}

void I2cMaster::send(Picoseconds t) {
    const uint8_t byte = txdr_;
    txe_ = true;
    phase_ = Phase::Sending;
    after(t + BYTE_BITS * scl_period(), [this, t, byte](Picoseconds) { sent(t, byte); });
}

void I2cMaster::sent(Picoseconds start_time, uint8_t byte) {
    const Picoseconds end = start_time + BYTE_BITS * scl_period();
    const bool ack = target_->write(byte, ns(start_time));
    emit(trace::I2cEvent::Kind::Byte, start_time, byte, ack);
    ++count_;
    if (!ack) {
        flags_ |= NACKF;
        stop(end);
    } else if (stop_requested_) {
        stop(end);
    } else if (count_ < nbytes()) {
        need_tx(end);
    } else {
        transfer_done(end);
    }
}

void I2cMaster::receive(Picoseconds t) {
    phase_ = Phase::Receiving;
    const uint8_t byte = target_->read(ns(t));
    after(t + BYTE_BITS * scl_period(), [this, t, byte](Picoseconds) { received(t, byte); });
}

void I2cMaster::received(Picoseconds start_time, uint8_t byte) {
    const Picoseconds end = start_time + BYTE_BITS * scl_period();
    const bool last = count_ + 1U == nbytes() && !CR2_RELOAD.is_set(cr2_);
    emit(trace::I2cEvent::Kind::Byte, start_time, byte, !last);
    if ((flags_ & RXNE) != 0) {
        held_ = byte;
        phase_ = Phase::WaitRx; // SCL stretched until RXDR is read
        return;
    }
    deliver(byte);
    if (stop_requested_) {
        stop(end);
    } else if (count_ < nbytes()) {
        receive(end);
    } else {
        transfer_done(end);
    }
}

void I2cMaster::deliver(uint8_t byte) {
    rxdr_ = byte;
    flags_ |= RXNE;
    ++count_;
}

void I2cMaster::transfer_done(Picoseconds t) {
    if (CR2_RELOAD.is_set(cr2_)) {
        flags_ |= TCR;
        phase_ = Phase::Reload;
    } else if (CR2_AUTOEND.is_set(cr2_)) {
        stop(t);
    } else {
        flags_ |= TC;
        phase_ = Phase::Complete;
    }
}

void I2cMaster::stop(Picoseconds t) {
    phase_ = Phase::Stop;
    const Picoseconds at = t + scl_period() / 2U;
    after(at, [this](Picoseconds when) {
        emit(trace::I2cEvent::Kind::Stop, when);
        if (target_ != nullptr) {
            target_->stop(ns(when));
            target_ = nullptr;
        }
        flags_ |= STOPF;
        busy_ = false;
        stop_requested_ = false;
        cr2_ &= ~CR2_STOP.mask();
        phase_ = Phase::Idle;
    });
}

void I2cMaster::update_irq() {
    const uint32_t isr_now = isr();
    const auto on = [this, isr_now](Field enable, uint32_t flags) {
        return enable.is_set(cr1_) && (isr_now & flags) != 0;
    };
    const bool ev = on(CR1_TXIE, TXIS) || on(CR1_RXIE, RXNE) || on(CR1_NACKIE, NACKF) ||
                    on(CR1_STOPIE, STOPF) || on(CR1_TCIE, TC | TCR);
    const bool er = on(CR1_ERRIE, ISR_ERRORS.mask());
    ctx_.set_irq_level(EV_IRQ, ev);
    ctx_.set_irq_level(ER_IRQ, er);
}

} // namespace emu
