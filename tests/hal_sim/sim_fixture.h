// A simulation started from reset for each test, and the board's clock set-up to 80 MHz.
#pragma once

#include "contract/board_clocks.h"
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

using contract::board_bus_clocks;
using contract::board_oscillators;
// HAL_Init and the board's clock set-up, each expected to succeed.
void start_at_80mhz();

} // namespace sim_test
