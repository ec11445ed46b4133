// The checks of a row's record, shared by the suites of both backends.
#include "expect.h"

namespace contract_test {

void expect_outcome(const contract::I2cCase& row, const contract::I2cOutcome& outcome) {
    ASSERT_EQ(outcome.ran, contract::RAN) << "the row never ran";
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.state, row.state_after);
    EXPECT_EQ(outcome.lock, row.lock_after);
    EXPECT_EQ(outcome.error, row.error);
    for (uint32_t i = 0; i < contract::KEPT_BYTES; ++i) {
        const auto expected = static_cast<uint8_t>(i < row.stored ? row.first + i : contract::FILL);
        EXPECT_EQ(outcome.data[i], expected) << "byte " << i;
    }
    EXPECT_EQ(outcome.recovered, HAL_OK) << "the read after the failure";
}

void expect_outcome(const contract::UartCase& row, const contract::UartOutcome& outcome) {
    ASSERT_EQ(outcome.ran, contract::RAN) << "the row never ran";
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.state, row.state_after);
    EXPECT_EQ(outcome.lock, row.lock_after);
    EXPECT_EQ(outcome.error, row.error);
    EXPECT_EQ(outcome.then, row.then) << "the transmission after the set-up";
}

} // namespace contract_test

namespace contract {

void PrintTo(const I2cCase& row, std::ostream* os) {
    *os << row.name;
}

void PrintTo(const UartCase& row, std::ostream* os) {
    *os << row.name;
}

} // namespace contract
