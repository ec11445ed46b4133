// The contract program on the emulated chip: its public run API and the program's globals only.
#include "target_run.h"

#include "bench_devices.h"
#include "emu/chip.h"

#include <map>

namespace contract_test {

namespace {

constexpr trace::Nanoseconds RUN_LIMIT = 20'000'000'000; // far beyond every row's time-outs

TargetRun run_program(contract::Board board, size_t i2c_rows, size_t uart_rows) {
    emu::Chip chip{std::filesystem::path(HAL_CONTRACT_ELF)};
    const Bench bench{[&chip](uint8_t address, devices::I2cTarget& device) {
        chip.attach_i2c1(address, device);
    }};
    chip.set_faults({.i2c_bus_stuck = board == contract::Board::BusStuck});
    const emu::RunResult result = chip.run_until(RUN_LIMIT);
    TargetRun run;
    if (result.halt) {
        run.halt = result.halt->function;
        run.location = result.halt->location;
    }
    run.warnings = chip.warnings();
    run.sentinel_starts = bench.sentinel.starts();
    run.i2c.resize(i2c_rows);
    run.uart.resize(uart_rows);
    (void)chip.read_global("i2c_outcomes", run.i2c.data(),
                           run.i2c.size() * sizeof(contract::I2cOutcome));
    (void)chip.read_global("uart_outcomes", run.uart.data(),
                           run.uart.size() * sizeof(contract::UartOutcome));
    return run;
}

} // namespace

const TargetRun& target_run(contract::Board board, size_t i2c_rows, size_t uart_rows) {
    static std::map<contract::Board, TargetRun> runs;
    const auto found = runs.find(board);
    if (found != runs.end()) {
        return found->second;
    }
    return runs.emplace(board, run_program(board, i2c_rows, uart_rows)).first->second;
}

} // namespace contract_test
