// USART2's transmitter: TE with its idle preamble and TEACK, the data register and shifter
// with TXE and TC, the frame length from the word length and stop bits, and the bit time from
// BRR and the kernel clock. The receiver is not modelled (the line is never driven).
#pragma once

#include "chip_peripherals.h"
#include "emu/context.h"
#include "emu/rcc.h"
#include "emu/register_block.h"

#include <functional>

namespace emu {

inline constexpr uint32_t USART2_BASE = chip::USART2_BLOCK.base;
inline constexpr int USART2_IRQ = chip::USART2_BLOCK.irq;

class Usart final : public RegisterBlock<Usart> {
  public:
    // A byte's start bit leaves the pin at `time`; each bit lasts `bit_period`.
    using Listener = std::function<void(Picoseconds time, uint8_t byte, Picoseconds bit_period)>;

    Usart(Context& context, const Rcc& rcc);

    [[nodiscard]] std::string_view name() const override { return chip::USART2_BLOCK.name; }
    static Table registers();
    [[nodiscard]] bool clocked() const override { return rcc_.enabled(enable::USART2); }

    void on_transmit(Listener listener) { listener_ = std::move(listener); }

    [[nodiscard]] uint32_t cr1() const { return cr1_; }
    [[nodiscard]] uint32_t brr() const { return brr_; }
    [[nodiscard]] Picoseconds bit_period() const;
    [[nodiscard]] Picoseconds frame_time() const;

  private:
    [[nodiscard]] uint32_t read_tdr(uint32_t index) const;
    void write_cr1(const WriteAccess& access);
    void check_configurable(const WriteAccess& access);
    void write_rqr(const WriteAccess& access);
    void write_icr(const WriteAccess& access);
    void write_tdr(const WriteAccess& access);
    void transmitter_on(Picoseconds now);
    void load_shifter(Picoseconds t);
    void frame_done(Picoseconds t);
    void reset_flags();
    void update_irq();
    [[nodiscard]] bool transmitting() const;

    Context& ctx_;
    const Rcc& rcc_;
    Listener listener_;
    uint32_t cr1_ = 0;
    uint32_t cr2_ = 0;
    uint32_t cr3_ = 0;
    uint32_t brr_ = 0;
    uint32_t gtpr_ = 0;
    uint32_t rtor_ = 0;
    uint32_t isr_ = 0;
    uint16_t tdr_ = 0;
    bool shifter_busy_ = false;
    Picoseconds shifter_free_ = 0;
    Scheduler::Id shifter_event_ = 0;
    Scheduler::Id teack_event_ = 0;
};

} // namespace emu
