// A simulation started from reset for each test, and the board's clock set-up to 80 MHz.
#pragma once

#include "sim/sim.h"
#include "stm32l4xx_hal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace sim_test {

inline constexpr sim::Nanoseconds MS = sim::NS_PER_MS;
inline constexpr sim::Nanoseconds US = 1'000;

// Prints a case of a table by its name.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SimTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::reset(); }
    void TearDown() override { sim::reset(); }
};

// The records SystemClock_Config passes: PLL from MSI 4 MHz, M 1, N 40, R 2 (80 MHz).
RCC_OscInitTypeDef board_oscillators();
RCC_ClkInitTypeDef board_bus_clocks();
// HAL_Init and the board's clock set-up, each expected to succeed.
void start_at_80mhz();

} // namespace sim_test
