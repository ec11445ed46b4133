// Base of the tests that run firmware code on the simulation: each test starts from reset, with
// the simulation and the firmware's globals in their initial state, the 1 ms tick running and
// the core at 80 MHz, as HAL_Init and SystemClock_Config leave them.
#pragma once

#include "sim/sim.h"

#include <gtest/gtest.h>

namespace support {

class FirmwareTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static sim::Nanoseconds now_ns() { return sim::now(); }
    // Sets up hi2c1 and huart2 as the board's bring-up does, without the rest of the board.
    static void set_up_i2c1_and_usart2();
};

} // namespace support
