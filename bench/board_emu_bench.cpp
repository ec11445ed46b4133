// How fast the emulator runs the board image: emulated seconds per wall second on the built-in
// scenario (20 s of motion), run as board-emu runs it. The goal is at least 10. Beside it, a
// program that counts with the tick pending but masked against the same count with the tick
// taken: the first may cost at most 1.2 times the second.
#include "emu/board.h"
#include "tools/board_run.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr trace::Nanoseconds COUNTING_RUN = 1'000'000'000;

// One emulated second of a test program of the emulator's tests.
void counting_program(benchmark::State& state, const std::string& name) {
    const std::filesystem::path program = std::filesystem::path(PROGRAMS_DIR) / (name + ".elf");
    for (auto _ : state) {
        emu::Board board(program);
        benchmark::DoNotOptimize(board.run(COUNTING_RUN));
    }
    state.counters["emulated_s_per_wall_s"] = benchmark::Counter(
        static_cast<double>(COUNTING_RUN) / 1e9 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void CountingWithTheTickMaskedPending(benchmark::State& state) {
    counting_program(state, "fault_7");
}

void CountingWithTheTickTaken(benchmark::State& state) {
    counting_program(state, "fault_8");
}

void DefaultScenarioOnTheImage(benchmark::State& state) {
    const tools::RunOptions options;
    trace::Nanoseconds length = 0;
    for (auto _ : state) {
        tools::BoardRun run(options, {.firmware = FIRMWARE_ELF});
        length = run.length();
        benchmark::DoNotOptimize(run.run({}));
    }
    state.counters["emulated_s_per_wall_s"] = benchmark::Counter(
        static_cast<double>(length) / 1e9 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

BENCHMARK(DefaultScenarioOnTheImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountingWithTheTickMaskedPending)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountingWithTheTickTaken)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
