// The fields of the RCC registers (chip_rcc.h), as the model and the clock tree name them.
#pragma once

#include "chip_rcc.h"

namespace emu {

namespace rcc = chip::rcc;

} // namespace emu
