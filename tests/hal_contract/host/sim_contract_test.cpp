// The contract tables on the simulated backend: each row on a simulation started from reset,
// with the bench's devices on the simulated bus.
#include "bench_devices.h"
#include "contract/run.h"
#include "expect.h"
#include "sim/sim.h"
#include "support/recorder.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <optional>

namespace contract_test {
namespace {

class SimBench : public ::testing::Test {
  protected:
    // The devices go on the bus after the reset, which takes every device off it.
    void SetUp() override {
        sim::reset();
        bench_.emplace([](uint8_t address, devices::I2cTarget& device) {
            sim::attach_i2c1_device(address, device);
        });
        ASSERT_TRUE(contract::start_board());
        // The pins and bus clocks as the firmware's hooks leave them, as an earlier row leaves
        // them on the board: a row that finds its handle set up already sends on routed pins.
        UART_HandleTypeDef uart{};
        uart.Instance = USART2;
        HAL_UART_MspInit(&uart);
        I2C_HandleTypeDef i2c{};
        i2c.Instance = I2C1;
        HAL_I2C_MspInit(&i2c);
    }
    void TearDown() override { sim::reset(); }

    std::optional<Bench> bench_;
};

class SimI2c : public SimBench, public ::testing::WithParamInterface<contract::I2cCase> {};

// The sentinel catches a refused call that still puts its device address on the wire; the
// clock, one that waits before refusing.
TEST_P(SimI2c, Row) {
    const contract::I2cCase& row = GetParam();
    sim::faults().i2c_bus_busy = row.board == contract::Board::BusStuck;
    const sim::Nanoseconds start = sim::now();
    expect_outcome(row, contract::run_i2c(row));
    EXPECT_EQ(bench_->sentinel.starts(), 0U);
    if (row.device == contract::SENTINEL) {
        EXPECT_EQ(sim::now(), start);
    }
}

INSTANTIATE_TEST_SUITE_P(Contract, SimI2c, ::testing::ValuesIn(contract::I2C_CASES),
                         support::RowName());

// What a row puts on the line: every byte of a good transmission, fewer than asked of one that
// times out, one for the transmission after a good set-up, nothing for a refused call.
bool line_as_expected(const contract::UartCase& row, size_t bytes) {
    if (row.call == contract::UartCall::Init) {
        return bytes == (row.then == HAL_OK ? 1U : 0U);
    }
    switch (row.status) {
    case HAL_OK:
        return bytes == row.size;
    case HAL_TIMEOUT:
        return bytes < row.size;
    default:
        return bytes == 0U;
    }
}

class SimUart : public SimBench, public ::testing::WithParamInterface<contract::UartCase> {};

// The line catches a refused call that sends anyway, or a good one that sends too little.
TEST_P(SimUart, Row) {
    support::Recorder line;
    sim::add_sink(line);
    expect_outcome(GetParam(), contract::run_uart(GetParam()));
    EXPECT_TRUE(line_as_expected(GetParam(), line.bytes.size()))
        << line.bytes.size() << " bytes sent";
}

INSTANTIATE_TEST_SUITE_P(Contract, SimUart, ::testing::ValuesIn(contract::UART_CASES),
                         support::RowName());

} // namespace
} // namespace contract_test
