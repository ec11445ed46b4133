// The System Control Space of the Cortex-M4: SysTick, the NVIC's registers and the system
// control block, each a block of its own on the bus.
#pragma once

#include "emu/bus.h"
#include "emu/context.h"
#include "emu/nvic_registers.h"
#include "emu/scb.h"
#include "emu/systick.h"

#include <optional>

namespace emu {

class Scs {
  public:
    explicit Scs(Context& context) : systick_(context), nvic_(context), scb_(context) {}

    // Maps the three blocks at their places in the System Control Space.
    void attach(Bus& bus);

    [[nodiscard]] SysTick& systick() { return systick_; }
    [[nodiscard]] const SysTick& systick() const { return systick_; }
    [[nodiscard]] NvicRegisters& nvic() { return nvic_; }
    [[nodiscard]] Scb& scb() { return scb_; }

    // The core clock changed: the SysTick wrap moves in time (it counts cycles).
    void core_clock_changed() { systick_.core_clock_changed(); }
    // A fault was raised: record its status (and the bus fault address, if any).
    void record_fault(uint32_t cfsr_bits, bool forced, std::optional<uint32_t> bfar) {
        scb_.record_fault(cfsr_bits, forced, bfar);
    }

    [[nodiscard]] uint32_t vtor() const { return scb_.vtor(); }
    [[nodiscard]] uint32_t cpacr() const { return scb_.cpacr(); }
    [[nodiscard]] bool fpu_enabled() const { return scb_.fpu_enabled(); }
    [[nodiscard]] bool divide_by_zero_traps() const { return scb_.divide_by_zero_traps(); }
    [[nodiscard]] bool unaligned_traps() const { return scb_.unaligned_traps(); }
    [[nodiscard]] uint32_t systick_reload() const { return systick_.reload(); }
    [[nodiscard]] uint32_t systick_ctrl() const { return systick_.ctrl(); }
    // SysTick counting with its interrupt on.
    [[nodiscard]] bool systick_interrupting() const { return systick_.interrupting(); }
    [[nodiscard]] bool reset_requested() const { return scb_.reset_requested(); }

  private:
    SysTick systick_;
    NvicRegisters nvic_;
    Scb scb_;
};

} // namespace emu
