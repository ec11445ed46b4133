// Emulated seconds per wall second for a program that spends most of its time waiting on the
// tick (the shape of the firmware's control loop), with and without idle skipping.
#include "emu/board.h"

#include <benchmark/benchmark.h>

namespace {

void run_idle_program(benchmark::State& state) {
    constexpr trace::Nanoseconds emulated = 10'000'000'000; // 10 s
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        emu::Board board(std::filesystem::path(PROGRAMS_DIR) / "idle_forever.elf");
        board.set_idle_skipping(state.range(0) != 0);
        const emu::RunResult result = board.run(emulated);
        benchmark::DoNotOptimize(result.cycles);
    }
    state.counters["emulated_s_per_s"] = benchmark::Counter(
        10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(run_idle_program)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
