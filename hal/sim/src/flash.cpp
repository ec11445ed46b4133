// The flash wait states set directly, as ACR's LATENCY field takes them.
#include "internal.h"
#include "stm32l4xx_hal.h"

namespace {

constexpr uint32_t LATENCY_MASK = 0x7U;

} // namespace

extern "C" {

void HAL_FLASH_SetLatency(uint32_t Latency) {
    sim::detail::clock_tree_state().flash_latency = Latency & LATENCY_MASK;
    sim::detail::check_clock_limits();
}

uint32_t HAL_FLASH_GetLatency(void) {
    return sim::clock_tree().flash_latency;
}

} // extern "C"
