// What the main PLL and PLLSAI1 share: the input stage (source and M), when a PLL locks, and the
// bounded wait for lock.
#pragma once

#include "hal_def.h"

#include <cstdint>

namespace sim::detail {

uint32_t msi_hz(uint32_t msi_range);
// The VCO input of both PLLs: the selected oscillator over M; 0 while the oscillator is off.
uint32_t pll_input_hz(uint32_t source, uint32_t m);
bool valid_pll_divisions(uint32_t n, uint32_t p, uint32_t q, uint32_t r);
// A PLL locks on any input that runs: one whose input or VCO lies outside its range runs beyond
// the chip's ratings, which the clock limits name.
bool pll_locks(uint32_t input_hz);
// Waits for a PLL that has just been started: the lock time when it locks, otherwise the bounded
// wait of the HAL and then HAL_TIMEOUT.
HAL_StatusTypeDef wait_for_lock(bool locks, const char* function);

} // namespace sim::detail
