#include "emu/i2c.h"

#include "hal_clock_math.h"

namespace emu {

namespace {

// ISR flags.
constexpr uint32_t TXIS = 1U << 1;
constexpr uint32_t RXNE = 1U << 2;
constexpr uint32_t NACKF = 1U << 4;
constexpr uint32_t STOPF = 1U << 5;
constexpr uint32_t TC = 1U << 6;
constexpr uint32_t TCR = 1U << 7;
constexpr uint32_t ERRORS = 0x3F00U; // BERR ARLO OVR PECERR TIMEOUT ALERT
constexpr uint32_t ICR_MASK = 0x3F38U;

// CR1 and CR2 bits.
constexpr uint32_t PE = 1U << 0;
constexpr uint32_t CR1_FILTERS = 0x1F00U; // DNF and ANFOFF
constexpr uint32_t START = 1U << 13;
constexpr uint32_t STOP = 1U << 14;
constexpr uint32_t RELOAD = 1U << 24;
constexpr uint32_t AUTOEND = 1U << 25;
constexpr uint32_t CR2_LOCKED_WHILE_START = 0x00FF0FFFU; // SADD RD_WRN ADD10 HEAD10R NBYTES

constexpr int EV_IRQ = 31;
constexpr int ER_IRQ = 32;

constexpr devices::Nanoseconds ns(Picoseconds t) {
    return static_cast<devices::Nanoseconds>(t / 1000U);
}

} // namespace

I2cMaster::I2cMaster(Context& context, const Rcc& rcc, const ChipFaults& faults)
    : ctx_(context), rcc_(rcc), faults_(faults) {}

uint32_t I2cMaster::isr() const {
    const bool stuck = faults_.i2c_bus_stuck && (cr1_ & PE) != 0;
    return flags_ | static_cast<uint32_t>(txe_) | ((busy_ || stuck) ? 1U << 15 : 0U);
}

std::optional<uint32_t> I2cMaster::read(uint32_t offset) {
    switch (offset) {
    case 0x00:
        return cr1_;
    case 0x04:
        return cr2_;
    case 0x08:
        return oar1_;
    case 0x0C:
        return oar2_;
    case 0x10:
        return timingr_;
    case 0x14:
        return timeoutr_;
    case 0x18:
        return isr();
    case 0x20:
        return 0U; // PECR: no PEC in use
    case 0x24: {
        const uint8_t value = rxdr_;
        if ((flags_ & RXNE) != 0) {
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
        return value;
    }
    case 0x28:
        return txdr_;
    default:
        return std::nullopt;
    }
}

bool I2cMaster::write(uint32_t offset, uint32_t value, uint32_t lanes) {
    const uint32_t v = value & lanes;
    switch (offset) {
    case 0x00:
        write_cr1(merge(cr1_, value, lanes));
        break;
    case 0x04:
        write_cr2(merge(cr2_, value, lanes));
        break;
    case 0x08:
        oar1_ = merge(oar1_, value, lanes) & 0x87FFU;
        break;
    case 0x0C:
        oar2_ = merge(oar2_, value, lanes) & 0x87FEU;
        break;
    case 0x10:
        if ((cr1_ & PE) != 0) {
            ctx_.warnings.report("I2C1 TIMINGR written while PE=1 (ignored)");
        } else {
            timingr_ = merge(timingr_, value, lanes) & 0xF0FFFFFFU;
        }
        break;
    case 0x14:
        timeoutr_ = merge(timeoutr_, value, lanes);
        break;
    case 0x18:
        if ((v & 1U) != 0) {
            txe_ = true; // flush TXDR
        }
        break;
    case 0x1C:
        flags_ &= ~(v & ICR_MASK);
        update_irq();
        break;
    case 0x28:
        if ((cr1_ & PE) != 0 && txe_) {
            txdr_ = static_cast<uint8_t>(v);
            txe_ = false;
            flags_ &= ~TXIS;
            if (phase_ == Phase::WaitTx) {
                send(ctx_.now());
            }
            update_irq();
        }
        break;
    default:
        return false;
    }
    return true;
}

void I2cMaster::write_cr1(uint32_t value) {
    const bool was_on = (cr1_ & PE) != 0;
    if (was_on && ((value ^ cr1_) & CR1_FILTERS) != 0) {
        ctx_.warnings.report("I2C1 noise filters changed while PE=1 (ignored)");
        value = (value & ~CR1_FILTERS) | (cr1_ & CR1_FILTERS);
    }
    cr1_ = value & 0x00FFDFFFU;
    if (was_on && (cr1_ & PE) == 0) {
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
    cr2_ &= ~(START | STOP | (1U << 15));
}

void I2cMaster::write_cr2(uint32_t value) {
    if ((cr2_ & START) != 0) {
        value = (value & ~CR2_LOCKED_WHILE_START) | (cr2_ & CR2_LOCKED_WHILE_START);
    }
    cr2_ = value & 0x07FFFFFFU;
    if ((cr1_ & PE) == 0) {
        cr2_ &= ~(START | STOP);
        return;
    }
    const Picoseconds now = ctx_.now();
    if ((cr2_ & START) != 0 && (phase_ == Phase::Idle || phase_ == Phase::Complete)) {
        if (faults_.i2c_bus_stuck) {
            return; // the bus never becomes free
        }
        if (scl_period() == 0) {
            ctx_.warnings.report("I2C1 started without a kernel clock");
            return;
        }
        flags_ &= ~TC;
        start(now);
    } else if ((cr2_ & STOP) != 0) {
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

void I2cMaster::after(Picoseconds t, std::function<void(Picoseconds)> action) {
    event_ = ctx_.scheduler.at(t, [this, action = std::move(action)](Picoseconds at) {
        event_ = 0;
        action(at);
        update_irq();
    });
}

void I2cMaster::emit(trace::I2cEvent::Kind kind, Picoseconds t, uint8_t value, bool ack) {
    if (listener_) {
        listener_(trace::I2cEvent{kind, ns(t), value, ack, scl_period()});
    }
}

void I2cMaster::start(Picoseconds t) {
    emit(busy_ ? trace::I2cEvent::Kind::Restart : trace::I2cEvent::Kind::Start, t);
    busy_ = true;
    phase_ = Phase::Address;
    const Picoseconds first_bit = t + scl_period() / 2U;
    after(first_bit + 9U * scl_period(),
          [this, first_bit](Picoseconds) { address_done(first_bit); });
}

void I2cMaster::address_done(Picoseconds start_time) {
    const Picoseconds end = start_time + 9U * scl_period();
    cr2_ &= ~START;
    const auto address7 = static_cast<uint8_t>((cr2_ >> 1) & 0x7FU);
    const auto found = targets_.find(address7);
    devices::I2cTarget* target = found == targets_.end() ? nullptr : found->second;
    const bool ack = target != nullptr && target->start(reading(), ns(start_time));
    emit(trace::I2cEvent::Kind::Byte, start_time,
         static_cast<uint8_t>((address7 << 1) | (reading() ? 1U : 0U)), ack);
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
    after(t + 9U * scl_period(), [this, t, byte](Picoseconds) { sent(t, byte); });
}

void I2cMaster::sent(Picoseconds start_time, uint8_t byte) {
    const Picoseconds end = start_time + 9U * scl_period();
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
    after(t + 9U * scl_period(), [this, t, byte](Picoseconds) { received(t, byte); });
}

void I2cMaster::received(Picoseconds start_time, uint8_t byte) {
    const Picoseconds end = start_time + 9U * scl_period();
    const bool last = count_ + 1U == nbytes() && (cr2_ & RELOAD) == 0;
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
    if ((cr2_ & RELOAD) != 0) {
        flags_ |= TCR;
        phase_ = Phase::Reload;
    } else if ((cr2_ & AUTOEND) != 0) {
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
        cr2_ &= ~STOP;
        phase_ = Phase::Idle;
    });
}

void I2cMaster::update_irq() {
    const uint32_t isr_now = isr();
    const uint32_t enabled = cr1_;
    const bool ev = ((enabled & (1U << 1)) != 0 && (isr_now & TXIS) != 0) ||
                    ((enabled & (1U << 2)) != 0 && (isr_now & RXNE) != 0) ||
                    ((enabled & (1U << 4)) != 0 && (isr_now & NACKF) != 0) ||
                    ((enabled & (1U << 5)) != 0 && (isr_now & STOPF) != 0) ||
                    ((enabled & (1U << 6)) != 0 && (isr_now & (TC | TCR)) != 0);
    const bool er = (enabled & (1U << 7)) != 0 && (isr_now & ERRORS) != 0;
    ctx_.set_irq_level(EV_IRQ, ev);
    ctx_.set_irq_level(ER_IRQ, er);
}

} // namespace emu
