// The contract tables on the target backend: the contract program, built for the chip against
// the register-level HAL, runs on the emulator with the bench's devices on its I2C1; each row's
// record is read from the program's memory once it has stopped.
#include "contract/run.h"
#include "expect.h"
#include "support/row_name.h"
#include "target_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace contract_test {
namespace {

// Every row needs the program to have run to its end, and no register written at a time the
// chip ignores it (a noise filter while the peripheral runs, say).
const TargetRun& finished_run(contract::Board board) {
    const TargetRun& run =
        target_run(board, std::size(contract::I2C_CASES), std::size(contract::UART_CASES));
    EXPECT_EQ(run.halt, "contract_done") << run.location;
    for (const std::string& warning : run.warnings) {
        ADD_FAILURE() << warning;
    }
    return run;
}

// Where the program keeps the record of a row: at the row's place in its table.
template <typename Row, size_t N> size_t index_of(const Row& row, const Row (&table)[N]) {
    const auto* found = std::find_if(std::begin(table), std::end(table), [&row](const Row& r) {
        return std::string_view(r.name) == row.name;
    });
    return static_cast<size_t>(found - std::begin(table));
}

class TargetI2c : public ::testing::TestWithParam<contract::I2cCase> {};

// The sentinel catches a refused call that still put its device address on the wire; on the
// target the whole run shares it.
TEST_P(TargetI2c, Row) {
    const TargetRun& run = finished_run(GetParam().board);
    EXPECT_EQ(run.sentinel_starts, 0U);
    expect_outcome(GetParam(), run.i2c.at(index_of(GetParam(), contract::I2C_CASES)));
}

INSTANTIATE_TEST_SUITE_P(Contract, TargetI2c, ::testing::ValuesIn(contract::I2C_CASES),
                         support::RowName());

class TargetUart : public ::testing::TestWithParam<contract::UartCase> {};

TEST_P(TargetUart, Row) {
    const TargetRun& run = finished_run(contract::Board::Plain);
    expect_outcome(GetParam(), run.uart.at(index_of(GetParam(), contract::UART_CASES)));
}

INSTANTIATE_TEST_SUITE_P(Contract, TargetUart, ::testing::ValuesIn(contract::UART_CASES),
                         support::RowName());

} // namespace
} // namespace contract_test
