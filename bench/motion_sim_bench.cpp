// How fast the simulation runs the firmware: simulated seconds per wall second over one hour of
// motion (turns about both axes every few seconds), run as motion-sim runs it. The goal is at
// least 20,000.
#include "devices/motion_scenario.h"
#include "tools/sim_run.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

constexpr double HOUR_S = 3600.0;

// Rest, then a 60 dps turn about z and y in turn, each way, every 8 s.
std::string one_hour_of_turns() {
    std::ostringstream csv;
    csv << "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n";
    for (int t = 8; t < static_cast<int>(HOUR_S); t += 8) {
        const int axis = (t / 8) % 4;
        const int rate = axis < 2 ? 60 : -60;
        csv << t << ",0,0,0\n";
        csv << t << ".001,0," << (axis % 2 == 1 ? rate : 0) << "," << (axis % 2 == 0 ? rate : 0)
            << "\n";
        csv << t + 1 << ",0," << (axis % 2 == 1 ? rate : 0) << "," << (axis % 2 == 0 ? rate : 0)
            << "\n";
        csv << t + 1 << ".001,0,0,0\n";
    }
    return csv.str();
}

void OneHourOfMotion(benchmark::State& state) {
    const std::string scenario = one_hour_of_turns();
    tools::RunOptions options;
    options.duration_s = HOUR_S;
    for (auto _ : state) {
        std::istringstream in(scenario); // read each time, in a thousandth of the run's time
        tools::SimRun run(options, devices::MotionScenario::parse(in));
        benchmark::DoNotOptimize(run.run({}));
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(
        HOUR_S * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(OneHourOfMotion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
