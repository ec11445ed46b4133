// What a row's record must show, checked the same way whichever backend made it.
#pragma once

#include "contract/run.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace contract_test {

void expect_outcome(const contract::I2cCase& row, const contract::I2cOutcome& outcome);
void expect_outcome(const contract::UartCase& row, const contract::UartOutcome& outcome);

} // namespace contract_test

namespace contract {

void PrintTo(const I2cCase& row, std::ostream* os);
void PrintTo(const UartCase& row, std::ostream* os);

} // namespace contract
