// How fast motion-sim runs as a tool: the whole process, start-up included, for one hour of the
// built-in scenario, without outputs, with the event log and with the waveform, in simulated
// seconds per wall second. The goals: 100,000 without outputs, 80,000 with the log and 12,000
// with the waveform.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double HOUR_S = 3600.0;

// Runs motion-sim with `args` after `--duration 3600`, its standard output to /dev/null.
void run_tool(const std::vector<std::string>& args) {
    std::vector<std::string> words{MOTION_SIM, "--duration", "3600"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, MOTION_SIM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("motion-sim did not run to its end");
    }
}

// One output, or none, in a scratch directory that the benchmark removes.
void OneHourAsATool(benchmark::State& state, const std::string& option) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("motion_sim_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> args;
    if (!option.empty()) {
        args = {option, (dir / "output").string()};
    }
    for (auto _ : state) {
        run_tool(args);
    }
    std::filesystem::remove_all(dir);
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(
        HOUR_S * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(OneHourAsATool, no_outputs, std::string())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(OneHourAsATool, event_log, std::string("--log"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(OneHourAsATool, waveform, std::string("--vcd"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
