#include "tools/run_options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <string>

namespace tools {
namespace {

// One byte written as 0xNN (or plain decimal).
std::string parse_byte(const std::string& text, uint8_t& byte) {
    size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 0);
    } catch (const std::exception&) {
        return "not a byte: " + text;
    }
    if (used != text.size() || value > 0xFFU) {
        return "not a byte: " + text;
    }
    byte = static_cast<uint8_t>(value);
    return {};
}

} // namespace

void add_run_options(CLI::App& app, RunOptions& options) {
    app.add_option("scenario", options.scenario, "motion scenario (CSV); built-in default if none")
        ->check(CLI::ExistingFile);
    app.add_option("--duration", options.duration_s, "simulated seconds to run")
        ->check(CLI::PositiveNumber & CLI::Range(0.0, 1e6));
    app.add_option("--log", options.log, "write the event log (CSV) to FILE");
    app.add_option("--vcd", options.vcd, "write the waveform trace (VCD) to FILE");
    app.add_option_function<std::string>(
        "--whoami",
        [&options](const std::string& text) {
            if (auto error = parse_byte(text, options.whoami); !error.empty()) {
                throw CLI::ValidationError("--whoami", error);
            }
        },
        "identity byte the sensor answers (default 0x68)");
    app.add_flag("--no-sensor", options.no_sensor, "no sensor on the I2C bus");
    app.add_flag("--pll-never-locks", options.pll_never_locks, "fault: the main PLL never locks");
    app.add_flag("--pllsai1-never-locks", options.pllsai1_never_locks,
                 "fault: PLLSAI1 (the USB clock) never locks");
    app.add_flag("--i2c-bus-stuck", options.i2c_bus_stuck,
                 "fault: a device holds the I2C bus, so it is never free");
}

} // namespace tools
