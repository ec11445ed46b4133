// The command line of the tools: the options shared by the tools that run the firmware
// (scenario, run length, outputs, the sensor's presence and identity, live runs), board-emu's
// own, and the top of each tool's main. CLI11 is read by the one unit behind this header (and
// by the tools that add options of their own), since it is slow to compile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
} // namespace CLI

namespace tools {

// Where a live line of a run is served: a pseudo-terminal, or TCP on 127.0.0.1 at `port` (0 for
// any free one, which the tool names).
struct LiveLine {
    enum class Kind { Pty, Tcp };
    Kind kind = Kind::Tcp;
    uint16_t port = 0;
    bool operator==(const LiveLine&) const = default;
};

// How far a stored log's times may lie from a run's, at most (--tolerance-us).
inline constexpr int64_t MAX_TOLERANCE_US = 1'000'000;

struct RunOptions {
    std::optional<std::filesystem::path> scenario; // the one scenario of a single run
    // Several scenarios (or a folder's), each run apart and in parallel: the scenario files,
    // and the arguments that named them, as given.
    std::vector<std::filesystem::path> campaign;
    std::vector<std::string> scenario_arguments;
    // Of a run a campaign started (hidden options): which of its scenarios, and where its report
    // goes in place of the campaign's.
    std::optional<std::size_t> campaign_run;
    std::optional<std::filesystem::path> campaign_report;
    std::optional<double> duration_s;
    std::optional<std::filesystem::path> log;
    std::optional<std::filesystem::path> vcd;
    std::optional<std::filesystem::path> expect;     // what the run must show
    std::optional<std::filesystem::path> junit;      // the expectations' verdict as JUnit XML
    std::optional<std::filesystem::path> expect_log; // a stored event log the run must match
    std::optional<std::filesystem::path> coverage;   // what the image ran, as lcov (board-emu)
    std::optional<std::filesystem::path> profile;    // its cycles by call stack (board-emu)
    int64_t tolerance_us = 0;                        // how far its times may lie
    uint8_t whoami = 0x68;
    std::optional<std::filesystem::path> sensor_profile; // the part's imperfections
    bool ad0_high = false; // the sensor's AD0 pin high: it answers at 0x69
    bool no_sensor = false;
    std::optional<std::filesystem::path> faults; // the sensor's faults at chosen moments
    bool pll_never_locks = false;
    bool pllsai1_never_locks = false;
    bool i2c_bus_stuck = false;
    // The ticks of a delay are taken one by one (the simulation's bulk tick count, the
    // emulator's tick folding off).
    bool no_tick_folding = false;
    // Live runs.
    // Virtual seconds per wall second, when paced; 0 (only beside `serve`): as fast as the run
    // goes, the page showing it whole.
    std::optional<double> realtime;
    std::optional<LiveLine> serial; // where the radio line's bytes are served
    std::optional<LiveLine> motion; // where a producer streams the scenario (TCP only)
    std::optional<uint16_t> serve;  // the port of the page that steers the run (0: any free one)
};

// Adds [SCENARIO...] (a file, - for standard input, several or a folder: a campaign) --duration
// --log --vcd --expect --expect-log --tolerance-us --junit --whoami --sensor-profile --ad0-high
// --no-sensor, the board's fault switches --pll-never-locks --pllsai1-never-locks
// --i2c-bus-stuck, --no-tick-folding, and the live-run options --realtime [FACTOR] --serial
// pty|tcp:PORT --motion tcp:PORT --serve [PORT], to `app`. --serve goes with no scenario, pace or
// producer (the page steers the run), or with --realtime 0 and a scenario or none (the run
// follows it as fast as it goes, the page shows it whole). A campaign takes no output of one run
// and no live option.
void add_run_options(CLI::App& app, RunOptions& options);

// True when the page is to show a scenario's run whole rather than steer it.
[[nodiscard]] inline bool serves_scenario(const RunOptions& options) {
    return options.serve && options.realtime == 0.0;
}

// True when the page steers the run: its pace, its motion, its restarts.
[[nodiscard]] inline bool page_steers(const RunOptions& options) {
    return options.serve && !serves_scenario(options);
}

// What board-emu takes besides a run's options.
struct BoardOptions {
    std::filesystem::path firmware;
    std::optional<uint32_t> load_address = std::nullopt; // where a .bin image goes
    bool no_idle_skipping = false;
    bool no_interpreter = false;
    std::optional<uint16_t> gdb_port = std::nullopt; // serve a debugger (0: any free port)
};

// Adds FIRMWARE (ELF, .hex or .bin), --load-address, the run options, --coverage FILE,
// --profile FILE, --no-idle-skipping, --no-interpreter and --gdb [PORT] to `app`; --gdb refuses
// --realtime, --serial, --serve, --coverage, --profile and several scenarios (the debugger sets the
// pace of one run and may load other code).
void add_board_options(CLI::App& app, RunOptions& options, BoardOptions& board_options);

} // namespace tools
