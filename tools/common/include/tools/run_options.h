// The command line shared by the tools that run the firmware: scenario, run length, outputs,
// and the sensor's presence and identity.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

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

struct RunOptions {
    std::optional<std::filesystem::path> scenario;
    std::optional<double> duration_s;
    std::optional<std::filesystem::path> log;
    std::optional<std::filesystem::path> vcd;
    uint8_t whoami = 0x68;
    bool no_sensor = false;
    bool pll_never_locks = false;
    bool pllsai1_never_locks = false;
    bool i2c_bus_stuck = false;
    // Live runs.
    std::optional<double> realtime; // virtual seconds per wall second, when paced
    std::optional<LiveLine> serial; // where the radio line's bytes are served
    std::optional<LiveLine> motion; // where a producer streams the scenario (TCP only)
    std::optional<uint16_t> serve;  // the port of the page that steers the run (0: any free one)
};

// Adds [SCENARIO.csv|-] --duration --log --vcd --whoami --no-sensor and the board's fault switches
// --pll-never-locks --pllsai1-never-locks --i2c-bus-stuck, and the live-run options
// --realtime [FACTOR] --serial pty|tcp:PORT --motion tcp:PORT --serve [PORT], to `app`.
void add_run_options(CLI::App& app, RunOptions& options);

} // namespace tools
