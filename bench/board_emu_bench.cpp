// How fast the emulator runs the board image, in process: emulated seconds per wall second on the
// built-in scenario (20 s of motion), run as board-emu runs it, with and without idle skipping (the
// whole process is timed by scripts/bench). Beside it, the same run served to a debugger that only
// continues (board-emu --gdb without a breakpoint): at least 0.8 times as fast, and with a
// breakpoint the run never reaches, as fast as without. A program that
// counts with the tick pending but masked against the same count with the tick taken: the first
// may cost at most 1.2 times the second.
#include "emu/board.h"
#include "emu/gdb/chip_target.h"
#include "emu/gdb/packet.h"
#include "emu/gdb/session.h"
#include "emu/gdb/tcp_channel.h"
#include "tools/board_run.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

void default_scenario(benchmark::State& state, const tools::BoardOptions& board_options,
                      const tools::RunOptions& options = {}) {
    trace::Nanoseconds length = 0;
    for (auto _ : state) {
        tools::BoardRun run(options, board_options);
        length = run.length();
        benchmark::DoNotOptimize(run.run({}));
    }
    state.counters["emulated_s_per_wall_s"] = benchmark::Counter(
        static_cast<double>(length) / 1e9 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void DefaultScenarioOnTheImage(benchmark::State& state) {
    default_scenario(state, {.firmware = FIRMWARE_ELF});
}

void DefaultScenarioWithoutShortcuts(benchmark::State& state) {
    tools::RunOptions options;
    options.no_tick_folding = true;
    default_scenario(state,
                     {.firmware = FIRMWARE_ELF, .no_idle_skipping = true, .no_interpreter = true},
                     options);
}

// The server on one end of a socket pair, a debugger on the other that has sent its `packets`
// before the run starts: the run goes through the server's slices and its polls for the halt
// byte, to its end.
void served_to_a_debugger(benchmark::State& state, const std::vector<std::string>& packets) {
    const tools::RunOptions options;
    trace::Nanoseconds length = 0;
    for (auto _ : state) {
        tools::BoardRun run(options, {.firmware = FIRMWARE_ELF});
        length = run.length();
        int ends[2] = {-1, -1};
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
            state.SkipWithError("no socket pair");
            return;
        }
        for (const std::string& packet : packets) {
            const std::string framed = emu::gdb::frame(packet);
            (void)write(ends[1], framed.data(), framed.size());
        }
        emu::gdb::TcpChannel channel(ends[0], [] { return false; });
        emu::gdb::ChipTarget target(run.chip(), run.length(),
                                    [&run]() -> emu::Chip& { return run.chip(); });
        emu::gdb::Session session(channel, target);
        benchmark::DoNotOptimize(session.serve());
        benchmark::DoNotOptimize(run.run_on());
        close(ends[1]);
    }
    state.counters["emulated_s_per_wall_s"] = benchmark::Counter(
        static_cast<double>(length) / 1e9 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void DefaultScenarioServedToADebugger(benchmark::State& state) {
    served_to_a_debugger(state, {"c"});
}

// `break Error_Handler`, which the run never reaches: it should cost nothing.
void DefaultScenarioServedWithANeverHitBreakpoint(benchmark::State& state) {
    tools::BoardRun image_run({}, {.firmware = FIRMWARE_ELF});
    const auto handler = image_run.chip().image().symbol("Error_Handler");
    if (!handler) {
        state.SkipWithError("no Error_Handler in the image");
        return;
    }
    std::ostringstream insert;
    insert << "Z0," << std::hex << handler->address() << ",2";
    served_to_a_debugger(state, {insert.str(), "c"});
}

BENCHMARK(DefaultScenarioOnTheImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DefaultScenarioWithoutShortcuts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DefaultScenarioServedToADebugger)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DefaultScenarioServedWithANeverHitBreakpoint)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CountingWithTheTickMaskedPending)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountingWithTheTickTaken)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
