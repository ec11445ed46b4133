#include "sim/reset.h"

#include "internal.h"
#include "stm32l4xx_hal.h"

namespace sim {

void reset() {
    detail::reset_clock();
    detail::reset_sinks();
    detail::reset_faults();
    detail::reset_clock_tree();
    detail::reset_nvic();
    detail::reset_scb();
    detail::reset_gpio();
    detail::reset_i2c();
    detail::reset_i2c_bus();
    detail::reset_usart();
    detail::reset_usb();
    detail::reset_warnings();
    uwTick = 0U;
    uwTickPrio = 1U << NVIC_PRIO_BITS;
    uwTickFreq = HAL_TICK_FREQ_DEFAULT;
    SystemCoreClock = MSI_VALUE;
}

} // namespace sim
