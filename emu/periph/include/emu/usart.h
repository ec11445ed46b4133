// USART2's transmitter: TE with its idle preamble and TEACK, the data register and shifter
// with TXE and TC, the frame length from the word length and stop bits, and the bit time from
// BRR and the kernel clock. The receiver is not modelled (the line is never driven).
#pragma once

#include "emu/context.h"
#include "emu/peripheral.h"
#include "emu/rcc.h"

#include <functional>

namespace emu {

inline constexpr uint32_t USART2_BASE = 0x40004400U;

class Usart final : public Peripheral {
  public:
    // A byte's start bit leaves the pin at `time`; each bit lasts `bit_period`.
    using Listener = std::function<void(Picoseconds time, uint8_t byte, Picoseconds bit_period)>;

    Usart(Context& context, const Rcc& rcc) : ctx_(context), rcc_(rcc) {}

    [[nodiscard]] std::string_view name() const override { return "USART2"; }
    std::optional<uint32_t> read(uint32_t offset) override;
    bool write(uint32_t offset, uint32_t value, uint32_t lanes) override;
    [[nodiscard]] bool read_is_pure(uint32_t offset) const override { return offset != 0x24; }
    [[nodiscard]] bool clocked() const override { return rcc_.enabled(enable::USART2); }

    void on_transmit(Listener listener) { listener_ = std::move(listener); }

    [[nodiscard]] uint32_t cr1() const { return cr1_; }
    [[nodiscard]] uint32_t brr() const { return brr_; }
    [[nodiscard]] Picoseconds bit_period() const;
    [[nodiscard]] Picoseconds frame_time() const;

  private:
    void write_cr1(uint32_t value);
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
    uint32_t isr_ = 0x000000C0U;
    uint16_t tdr_ = 0;
    bool shifter_busy_ = false;
    Picoseconds shifter_free_ = 0;
    Scheduler::Id shifter_event_ = 0;
    Scheduler::Id teack_event_ = 0;
};

} // namespace emu
