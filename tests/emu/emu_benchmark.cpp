// Emulated seconds per wall second for programs that spend most of their time waiting on the
// tick, with and without idle skipping: a 4 MHz delay loop with WFI sleeps, and the shape of
// the firmware's control loop at 80 MHz (I2C read, 10 ms, a USART byte, 25 ms).
#include "emu/board.h"

#include <benchmark/benchmark.h>

namespace {

constexpr trace::Nanoseconds EMULATED = 10'000'000'000; // 10 s

struct AnyDevice final : devices::I2cTarget {
    bool start(bool /*read*/, devices::Nanoseconds /*now*/) override { return true; }
    bool write(uint8_t /*byte*/, devices::Nanoseconds /*now*/) override { return true; }
    uint8_t read(devices::Nanoseconds /*now*/) override { return 0x68; }
    void stop(devices::Nanoseconds /*now*/) override {}
};

void run_program(benchmark::State& state, const char* name) {
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        emu::Board board(std::filesystem::path(PROGRAMS_DIR) / name);
        AnyDevice device;
        board.attach_i2c(0x68, device);
        board.set_idle_skipping(state.range(0) != 0);
        const emu::RunResult result = board.run(EMULATED);
        benchmark::DoNotOptimize(result.cycles);
    }
    state.counters["emulated_s_per_s"] = benchmark::Counter(
        10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void idle_loop_4mhz(benchmark::State& state) {
    run_program(state, "idle_forever.elf");
}
void control_loop_80mhz(benchmark::State& state) {
    run_program(state, "control_loop.elf");
}

BENCHMARK(idle_loop_4mhz)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(control_loop_80mhz)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
