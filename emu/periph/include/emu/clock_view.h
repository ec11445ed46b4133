// The chip's clocks as the RCC, PWR and FLASH models hold them, in the form the chip's clock
// limits are checked on.
#pragma once

#include "clock_limits.h"
#include "emu/flash.h"
#include "emu/pwr.h"
#include "emu/rcc.h"

namespace emu {

[[nodiscard]] chip::ClockView clock_view(const Rcc& rcc, const Pwr& pwr,
                                         const FlashInterface& flash);

} // namespace emu
