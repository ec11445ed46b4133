// The millisecond tick and the delay built on it, the same on every backend. Only the way the
// core passes the time while it waits (HAL_WaitForTick) belongs to the backend.
#include "stm32l4xx_hal.h"

extern "C" {

volatile uint32_t uwTick = 0;
uint32_t uwTickPrio = 1UL << NVIC_PRIO_BITS; // no valid priority until the tick is set up
HAL_TickFreqTypeDef uwTickFreq = HAL_TICK_FREQ_DEFAULT;

void HAL_IncTick(void) {
    uwTick = uwTick + uwTickFreq;
}

uint32_t HAL_GetTick(void) {
    return uwTick;
}

// Waits until the tick has advanced by Delay + one tick period, so for more than Delay and at
// most Delay + 1 ms; the unsigned difference keeps that true across the wrap of uwTick.
void HAL_Delay(uint32_t Delay) {
    const uint32_t tickstart = HAL_GetTick();
    uint32_t wait = Delay;
    if (wait < HAL_MAX_DELAY) {
        wait += static_cast<uint32_t>(uwTickFreq);
    }
    while ((HAL_GetTick() - tickstart) < wait) {
        HAL_WaitForTick(tickstart, wait);
    }
}

} // extern "C"
