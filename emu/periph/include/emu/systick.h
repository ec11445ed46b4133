// SysTick: the 24-bit down-counter of the Cortex-M4 on the core clock or the core clock / 8,
// its COUNTFLAG (cleared by a read of CSR) and its exception on each count from 1 to 0.
#pragma once

#include "emu/context.h"
#include "emu/register_block.h"

#include <optional>

namespace emu {

inline constexpr uint32_t SYSTICK_BASE = 0xE000E010U;
inline constexpr uint32_t SYSTICK_SIZE = 0x10U;

class SysTick final : public RegisterBlock<SysTick> {
  public:
    explicit SysTick(Context& context);

    [[nodiscard]] std::string_view name() const override { return "SysTick"; }
    static Table registers();

    // The core clock changed: the wrap moves in time (the counter counts cycles).
    void core_clock_changed();

    [[nodiscard]] uint32_t ctrl() const { return csr_; }
    [[nodiscard]] uint32_t reload() const { return rvr_; }
    // Counting with its interrupt on.
    [[nodiscard]] bool interrupting() const;

    // The cycle of the next count to 0 (its event), and the cycles between two of them; none
    // while it does not count.
    [[nodiscard]] std::optional<Cycles> next_wrap_cycle() const;
    [[nodiscard]] Scheduler::Id wrap_event() const { return wrap_event_; }
    [[nodiscard]] Cycles wrap_period() const { return (Cycles{rvr_} + 1U) * divider(); }
    // The next `count` counts to 0 happen at once, as they would with their exceptions taken
    // elsewhere: the counter and COUNTFLAG as after the last of them.
    void skip_wraps(Cycles count);

  private:
    [[nodiscard]] uint32_t read_cvr(uint32_t index) const;
    void csr_read();
    void write_csr(const WriteAccess& access);
    void write_rvr(const WriteAccess& access);
    void write_cvr(const WriteAccess& access);

    // The counter is `base_value_` at tick `base_tick_` and counts down from there.
    [[nodiscard]] Cycles divider() const;
    [[nodiscard]] Cycles ticks_now() const { return ctx_.cycles / divider(); }
    [[nodiscard]] uint32_t current_value() const;
    void rebase(uint32_t value);
    void schedule_wrap();
    void on_wrap();
    void count_to_zero(Cycles count);

    Context& ctx_;
    uint32_t csr_ = 0;
    uint32_t rvr_ = 0;
    uint32_t base_value_ = 0;
    Cycles base_tick_ = 0;
    Scheduler::Id wrap_event_ = 0;
    Cycles wrap_tick_ = 0;
};

} // namespace emu
