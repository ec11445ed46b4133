// Runs contract rows against whichever HAL backend the program is built with, and records what
// the caller can see.
#pragma once

#include "i2c_cases.h"
#include "outcome.h"
#include "uart_cases.h"

#include <cstdint>

namespace contract {

// The peripheral a row names by its base address.
template <typename Registers> Registers* instance_at(uintptr_t base) {
    return reinterpret_cast<Registers*>(base); // NOLINT(performance-no-int-to-ptr)
}

I2cOutcome run_i2c(const I2cCase& row);
UartOutcome run_uart(const UartCase& row);

} // namespace contract
