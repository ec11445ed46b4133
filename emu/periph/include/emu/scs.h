// The System Control Space of the Cortex-M4: SysTick, the NVIC registers and the SCB (CPUID,
// ICSR, VTOR, AIRCR, CCR, SHPR, SHCSR, fault status, CPACR, FPCCR).
#pragma once

#include "emu/context.h"
#include "emu/peripheral.h"

#include <optional>

namespace emu {

inline constexpr uint32_t SCS_BASE = 0xE000E000U;
inline constexpr uint32_t SCS_SIZE = 0x1000U;

// Fault status bits the core records when it raises a fault.
namespace fault_status {
inline constexpr uint32_t CFSR_PRECISERR = 1U << 9;
inline constexpr uint32_t CFSR_BFARVALID = 1U << 15;
inline constexpr uint32_t CFSR_UNDEFINSTR = 1U << 16;
inline constexpr uint32_t CFSR_INVSTATE = 1U << 17;
inline constexpr uint32_t CFSR_NOCP = 1U << 19;
inline constexpr uint32_t HFSR_FORCED = 1U << 30;
} // namespace fault_status

class Scs final : public Peripheral {
  public:
    explicit Scs(Context& context) : ctx_(context) {}

    [[nodiscard]] std::string_view name() const override { return "SCS"; }
    std::optional<uint32_t> read(uint32_t offset) override;
    bool write(uint32_t offset, uint32_t value, uint32_t lanes) override;
    [[nodiscard]] bool read_is_pure(uint32_t offset) const override;

    // The core clock changed: the SysTick wrap moves in time (it counts cycles).
    void core_clock_changed();
    // A fault was raised: record its status (and the bus fault address, if any).
    void record_fault(uint32_t cfsr_bits, bool forced, std::optional<uint32_t> bfar);

    [[nodiscard]] uint32_t vtor() const { return vtor_; }
    [[nodiscard]] uint32_t cpacr() const { return cpacr_; }
    // CP10 gives privileged (01) or full (11) access; the code runs privileged.
    [[nodiscard]] bool fpu_enabled() const { return (cpacr_ & (1U << 20)) != 0; }
    [[nodiscard]] uint32_t systick_reload() const { return rvr_; }
    [[nodiscard]] uint32_t systick_ctrl() const { return csr_; }
    // SysTick counting with its interrupt on.
    [[nodiscard]] bool systick_interrupting() const { return (csr_ & 3U) == 3U; }
    [[nodiscard]] bool reset_requested() const { return reset_requested_; }

  private:
    std::optional<uint32_t> read_systick(uint32_t offset);
    bool write_systick(uint32_t offset, uint32_t value);
    [[nodiscard]] std::optional<uint32_t> read_nvic(uint32_t offset) const;
    bool write_nvic(uint32_t offset, uint32_t value, uint32_t lanes);
    [[nodiscard]] std::optional<uint32_t> read_scb(uint32_t offset) const;
    bool write_scb(uint32_t offset, uint32_t value, uint32_t lanes);
    [[nodiscard]] uint32_t icsr() const;
    void write_icsr(uint32_t value);
    [[nodiscard]] uint32_t shcsr() const;
    void write_shcsr(uint32_t value);

    // SysTick: the counter is `base_value_` at tick `base_tick_` and counts down from there.
    [[nodiscard]] Cycles divider() const { return (csr_ & 4U) != 0 ? 1U : 8U; }
    [[nodiscard]] Cycles ticks_now() const { return ctx_.cycles / divider(); }
    [[nodiscard]] uint32_t current_value() const;
    void rebase(uint32_t value);
    void schedule_wrap();
    void on_wrap();

    Context& ctx_;
    uint32_t csr_ = 0;
    uint32_t rvr_ = 0;
    uint32_t base_value_ = 0;
    Cycles base_tick_ = 0;
    Scheduler::Id wrap_event_ = 0;
    Cycles wrap_tick_ = 0;

    uint32_t vtor_ = 0;
    uint32_t scr_ = 0;
    uint32_t ccr_ = 0x200; // STKALIGN
    uint32_t cfsr_ = 0;
    uint32_t hfsr_ = 0;
    uint32_t bfar_ = 0;
    uint32_t cpacr_ = 0;
    uint32_t fpccr_ = 0xC0000000U; // ASPEN, LSPEN
    uint32_t fpcar_ = 0;
    uint32_t fpdscr_ = 0;
    bool reset_requested_ = false;
};

} // namespace emu
