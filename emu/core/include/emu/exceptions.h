// Exception entry and return as the Cortex-M4 does them: the frame (with the FP part while
// CONTROL.FPCA is set) on the stack in use, 8-byte aligned, EXC_RETURN in LR, the vector
// through VTOR; and on return the frame popped and the mode, stack and FPCA restored.
#pragma once

#include "emu/cpu.h"
#include "emu/nvic.h"
#include "emu/scs.h"

#include <cstdint>

namespace emu {

class ExceptionUnit {
  public:
    ExceptionUnit(Cpu& cpu, Nvic& nvic, Scs& scs) : cpu_(cpu), nvic_(nvic), scs_(scs) {}

    [[nodiscard]] Masks masks() const;
    // Enters `number`, stacking a frame that returns to `return_address`. False when the
    // frame or the vector cannot be used (the core locks up).
    bool enter(int number, uint32_t return_address);
    // Returns from the active exception through `exc_return`. False for a value that is not
    // an EXC_RETURN or a frame that cannot be read.
    bool exit(uint32_t exc_return);
    // The exception number in IPSR (0 in thread mode).
    [[nodiscard]] int current() const;

  private:
    Cpu& cpu_;
    Nvic& nvic_;
    Scs& scs_;
};

} // namespace emu
