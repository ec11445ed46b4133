// USART2 as HAL_UART_Init left it.
#pragma once

#include "sim/time.h"

#include <cstdint>

namespace sim {

struct Usart {
    bool enabled = false;
    uint32_t brr = 0;
    Picoseconds bit_period = 0; // from the divider and the kernel clock at set-up
};

const Usart& usart2();

} // namespace sim
