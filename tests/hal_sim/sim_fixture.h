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

// Every callback, in order.
struct Recorder : sim::Listener {
    struct Tx {
        sim::Nanoseconds time;
        uint8_t byte;
        sim::Picoseconds bit_period;
    };
    std::vector<sim::LevelChange> pa8_levels;
    std::vector<Tx> tx;
    std::vector<sim::I2cEvent> i2c_events;
    std::vector<std::pair<sim::Nanoseconds, std::string>> halts;
    std::vector<sim::Nanoseconds> run_ends;

    void pa8(sim::Nanoseconds time, bool level) override { pa8_levels.push_back({time, level}); }
    void uart_tx(sim::Nanoseconds time, uint8_t byte, sim::Picoseconds bit_period) override {
        tx.push_back({time, byte, bit_period});
    }
    void i2c(const sim::I2cEvent& event) override { i2c_events.push_back(event); }
    void halt(sim::Nanoseconds time, std::string_view function) override {
        halts.emplace_back(time, function);
    }
    void run_end(sim::Nanoseconds time) override { run_ends.push_back(time); }
};

} // namespace sim_test
