// How fast the emulator runs the board image: emulated seconds per wall second on the built-in
// scenario (20 s of motion), run as board-emu runs it. The goal is at least 10.
#include "tools/board_run.h"
#include "tools/run_inputs.h"

#include <benchmark/benchmark.h>

namespace {

void DefaultScenarioOnTheImage(benchmark::State& state) {
    const tools::RunOptions options;
    for (auto _ : state) {
        tools::BoardRun run(options, {.firmware = FIRMWARE_ELF});
        benchmark::DoNotOptimize(run.run({}));
    }
    state.counters["emulated_s_per_wall_s"] =
        benchmark::Counter(static_cast<double>(tools::run_length(options)) / 1e9 *
                               static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

BENCHMARK(DefaultScenarioOnTheImage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
