// How fast the emulator runs the board image: emulated seconds per wall second on the built-in
// scenario (20 s of motion). The goal is at least 10.
#include "devices/mpu6050.h"
#include "emu/board.h"
#include "tools/run_inputs.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr trace::Nanoseconds kRunLength = 20'000'000'000;

void DefaultScenarioOnTheImage(benchmark::State& state) {
    const auto scenario = tools::load_scenario(tools::RunOptions{});
    for (auto _ : state) {
        emu::Board board{std::filesystem::path(FIRMWARE_ELF)};
        devices::Mpu6050 sensor(scenario);
        board.attach_sensor(sensor);
        benchmark::DoNotOptimize(board.run(kRunLength));
    }
    state.counters["emulated_s_per_wall_s"] = benchmark::Counter(
        static_cast<double>(kRunLength) / 1e9 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

BENCHMARK(DefaultScenarioOnTheImage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
