// What a run says about a peripheral reached while its bus clock is off, in the same words on
// every runner: such a peripheral neither answers nor drives (its registers read 0, writes are
// lost).
#pragma once

#include <string>
#include <string_view>

namespace chip {

// "I2C1 accessed while its bus clock is off (RCC APB1ENR1 bit 21)", the gate named for each
// peripheral of the chip's table.
std::string unclocked(std::string_view peripheral);

} // namespace chip
