// One run of the contract program on the emulated board with the bench's devices on I2C1, and
// the records it left in memory. Kept apart from the HAL headers, whose register macros clash
// with the emulator's names.
#pragma once

#include "contract/bench.h"
#include "contract/outcome.h"

#include <cstddef>
#include <string>
#include <vector>

namespace contract_test {

struct TargetRun {
    std::string halt; // the function the program stopped in, "" when it never stopped
    std::string location;
    std::vector<std::string> warnings; // register accesses the chip's models did not expect
    unsigned sentinel_starts = 0;
    std::vector<contract::I2cOutcome> i2c;
    std::vector<contract::UartOutcome> uart;
};

// Each board's run is made once, for every row that needs it.
const TargetRun& target_run(contract::Board board, size_t i2c_rows, size_t uart_rows);

} // namespace contract_test
