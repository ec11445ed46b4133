// Exception entry and return as the Cortex-M4 does them: the frame (with the FP part while
// CONTROL.FPCA is set) on the stack in use, 8-byte aligned, EXC_RETURN in LR, the vector
// through VTOR; and on return the frame popped and the mode, stack and FPCA restored. Faults are
// escalated to HardFault as the core does it.
#pragma once

#include "emu/cpu.h"
#include "emu/nvic.h"
#include "emu/scs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace emu {

// How the core came out of a fault.
enum class FaultEntry {
    Taken,         // its handler (or HardFault's) runs
    Lockup,        // a HardFault at priority -1 or higher: the core locks up
    LockupOnEntry, // the frame or the vector could not be used
};

// The frame an exception entry stacks: where, how many words, what they hold, and the EXC_RETURN
// that pops it.
struct Frame {
    static constexpr uint32_t BASIC_WORDS = 8;
    static constexpr uint32_t FP_WORDS = 26;
    uint32_t address = 0;
    uint32_t words = BASIC_WORDS;
    uint32_t exc_return = 0;
    std::array<uint32_t, FP_WORDS> values{};
};

class ExceptionUnit {
  public:
    // The frame of an exception taken with the core in `regs` (SP the one in use), returning to
    // `return_address`, with EPSR.T as `thumb`.
    [[nodiscard]] static Frame frame_for(const CoreRegisters& regs, uint32_t return_address,
                                         bool thumb = true);

    ExceptionUnit(Cpu& cpu, Nvic& nvic, Scs& scs) : cpu_(cpu), nvic_(nvic), scs_(scs) {}

    [[nodiscard]] Masks masks() const;
    // Enters `number`, stacking a frame that returns to `return_address`. False when the
    // frame cannot be stacked or the vector read (the core locks up). A vector without its
    // Thumb bit clears EPSR.T (thumb()).
    bool enter(int number, uint32_t return_address);
    // Returns from the active exception through `exc_return`, or tail-chains into a pending
    // exception that may pre-empt what it returns to. False, with nothing changed, for a value
    // that is not an EXC_RETURN, a frame that cannot be read or one of the other mode: then
    // fail_return() takes the fault.
    bool exit(uint32_t exc_return);
    // Raises the fault `kind` with `status` for the CFSR, returning to `return_address`. It is
    // taken as itself when its handler is enabled and may pre-empt, otherwise as HardFault
    // (escalated: HFSR.FORCED). A precise BusFault names the address it accessed (BFAR, with
    // BFARVALID), also when escalated.
    FaultEntry raise_fault(int kind, uint32_t status, uint32_t return_address,
                           std::optional<uint32_t> bus_address = std::nullopt);
    // A return through `exc_return` that exit() refused: the returning exception ends and
    // UsageFault INVPC (or HardFault, escalated) is taken on the frame that stands, with LR
    // holding the value that failed.
    FaultEntry fail_return(uint32_t exc_return);
    // The exception number in IPSR (0 in thread mode).
    [[nodiscard]] int current() const;
    // Writes the FP context whose room an exception entry reserved (FPCCR.LSPACT), before the
    // first FP instruction that follows.
    void save_lazy_fp();
    // EPSR.T: clear after a reset or an exception entry through a vector without its Thumb bit,
    // where the next instruction takes an INVSTATE UsageFault instead of running.
    [[nodiscard]] bool thumb() const { return thumb_; }
    void set_thumb(bool on) { thumb_ = on; }

  private:
    [[nodiscard]] uint32_t lazy_fp_state(const CoreRegisters& regs) const;
    [[nodiscard]] std::optional<uint32_t> vector_of(int number) const;
    void deactivate(int number);
    [[nodiscard]] std::optional<std::pair<int, bool>> escalated(int kind) const;
    void activate(int number, uint32_t vector, uint32_t xpsr);

    Cpu& cpu_;
    Nvic& nvic_;
    Scs& scs_;
    bool thumb_ = true;
};

} // namespace emu
