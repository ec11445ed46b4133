// The board's clock records, as SystemClock_Config passes them: the PLL from the 4 MHz MSI with
// M 1, N 40, R 2 (80 MHz), and every bus at the core clock. The contract rows start the board with
// them, and the simulated HAL's tests drive the clock set-up with them.
#pragma once

#include "stm32l4xx_hal.h"

namespace contract {

RCC_OscInitTypeDef board_oscillators();
RCC_ClkInitTypeDef board_bus_clocks();

} // namespace contract
