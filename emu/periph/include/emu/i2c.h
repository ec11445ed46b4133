// I2C1 as a bus master (the v2 cell with TIMINGR): START and repeated START, the address phase
// with ACK or NACK, NBYTES with AUTOEND or TC, RELOAD, and the flags TXIS, RXNE, TC, TCR,
// STOPF, NACKF and BUSY as the bus time, derived from TIMINGR and the kernel clock, passes.
// The devices on the bus are attached by their 7-bit address.
#pragma once

#include "chip_peripherals.h"
#include "devices/i2c_target.h"
#include "emu/context.h"
#include "emu/faults.h"
#include "emu/rcc.h"
#include "emu/register_block.h"
#include "trace/sink.h"

#include <functional>
#include <map>

namespace emu {

inline constexpr uint32_t I2C1_BASE = chip::I2C1_BLOCK.base;

class I2cMaster final : public RegisterBlock<I2cMaster> {
  public:
    using Listener = std::function<void(const trace::I2cEvent&)>;
    // Whether the master's SCL and SDA reach the bus now (its pins route them there).
    using BusCheck = std::function<bool()>;

    I2cMaster(Context& context, const Rcc& rcc, const ChipFaults& faults);

    [[nodiscard]] std::string_view name() const override { return chip::I2C1_BLOCK.name; }
    static Table registers();
    [[nodiscard]] bool clocked() const override { return rcc_.enabled(enable::I2C1); }

    void attach(uint8_t address7, devices::I2cTarget& target) { targets_[address7] = &target; }
    void on_event(Listener listener) { listener_ = std::move(listener); }
    // Asked at each START: a master that does not reach the bus runs its transfer against
    // released lines (nothing on the wire, every address unanswered).
    void on_bus_check(BusCheck check) { bus_check_ = std::move(check); }

    [[nodiscard]] uint32_t cr1() const { return cr1_; }
    [[nodiscard]] uint32_t timingr() const { return timingr_; }
    [[nodiscard]] uint32_t isr() const;
    [[nodiscard]] bool analog_filter_on() const;
    [[nodiscard]] uint32_t digital_filter() const; // DNF: filtered kernel clocks

  private:
    enum class Phase { Idle, Address, WaitTx, Sending, Receiving, WaitRx, Complete, Reload, Stop };

    [[nodiscard]] uint32_t read_isr(uint32_t index) const;
    [[nodiscard]] uint32_t read_rxdr(uint32_t index) const;
    [[nodiscard]] uint32_t read_txdr(uint32_t index) const;
    void rxdr_taken();
    void write_cr1(const WriteAccess& access);
    void write_cr2(const WriteAccess& access);
    void write_timingr(const WriteAccess& access);
    void write_isr(const WriteAccess& access);
    void write_icr(const WriteAccess& access);
    void write_txdr(const WriteAccess& access);
    void start(Picoseconds t);
    void address_done(Picoseconds start_time);
    void need_tx(Picoseconds t);
    void send(Picoseconds t);
    void sent(Picoseconds start_time, uint8_t byte);
    void receive(Picoseconds t);
    void received(Picoseconds start_time, uint8_t byte);
    void deliver(uint8_t byte);
    void transfer_done(Picoseconds t);
    void stop(Picoseconds t);
    void software_reset();
    [[nodiscard]] Picoseconds scl_period() const;
    [[nodiscard]] Picoseconds scl_low() const;
    [[nodiscard]] uint32_t nbytes() const;
    [[nodiscard]] bool reading() const;
    void after(Picoseconds t, std::function<void(Picoseconds)> action);
    void emit(trace::I2cEvent::Kind kind, Picoseconds t, uint8_t value = 0, bool ack = false);
    void update_irq();

    Context& ctx_;
    const Rcc& rcc_;
    const ChipFaults& faults_;
    std::map<uint8_t, devices::I2cTarget*> targets_;
    Listener listener_;
    BusCheck bus_check_;
    bool on_bus_ = true; // the transfer in progress reaches the bus

    uint32_t cr1_ = 0;
    uint32_t cr2_ = 0;
    uint32_t oar1_ = 0;
    uint32_t oar2_ = 0;
    uint32_t timingr_ = 0;
    uint32_t timeoutr_ = 0;
    uint32_t flags_ = 0; // ISR without TXE and BUSY
    bool txe_ = true;
    bool busy_ = false;
    uint8_t txdr_ = 0;
    uint8_t rxdr_ = 0;
    uint8_t held_ = 0; // a received byte waiting for RXDR to empty
    bool stop_requested_ = false;
    Phase phase_ = Phase::Idle;
    devices::I2cTarget* target_ = nullptr;
    uint32_t count_ = 0;
    Scheduler::Id event_ = 0;
};

} // namespace emu
