// The 1 ms tick behind every delay and time-out, and the HAL's start-up call.
//
// HAL_Delay(n) waits more than n and at most n + 1 ms (also across the wrap of uwTick), unless
// n is HAL_MAX_DELAY, which waits for ever.
#pragma once

#include "hal_def.h"

#include <cstdint>

enum HAL_TickFreqTypeDef : uint32_t {
    HAL_TICK_FREQ_10HZ = 100U,
    HAL_TICK_FREQ_100HZ = 10U,
    HAL_TICK_FREQ_1KHZ = 1U,
    HAL_TICK_FREQ_DEFAULT = HAL_TICK_FREQ_1KHZ,
};

extern "C" {

extern volatile uint32_t uwTick;       // written only by HAL_IncTick, from the tick interrupt
extern uint32_t uwTickPrio;            // priority of the tick interrupt; 16 until it is set up
extern HAL_TickFreqTypeDef uwTickFreq; // ms added per tick

// Priority grouping 4, tick from SystemCoreClock at TICK_INT_PRIORITY, then HAL_MspInit.
// HAL_OK, or HAL_ERROR when the tick cannot be set up (HAL_MspInit is then skipped).
HAL_StatusTypeDef HAL_Init(void);
// Programs the tick for SystemCoreClock and gives it TickPriority. HAL_OK, or HAL_ERROR when the
// reload does not fit or the priority is not valid.
HAL_StatusTypeDef HAL_InitTick(uint32_t TickPriority);
void HAL_MspInit(void); // the board's system-level hook, called by HAL_Init
void HAL_IncTick(void);
uint32_t HAL_GetTick(void);
void HAL_Delay(uint32_t Delay);

} // extern "C"

// What the core does while a wait polls the tick for `ticks` since `tickstart`: the target spins
// once and is polled again; the simulation moves its virtual clock on, tick by tick, until the
// wait is over (or the run ends), so that the poll finds it over. Called by the tick code of both
// backends only.
void HAL_WaitForTick(uint32_t tickstart, uint32_t ticks);
