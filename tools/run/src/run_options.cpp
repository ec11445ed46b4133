#include "tools/run_options.h"

#include "devices/quoted.h"
#include "tools/numbers.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace tools {
namespace {

constexpr double MAX_DURATION_S = 1e6;
constexpr double MIN_REALTIME_FACTOR = 1e-3;
constexpr double MAX_REALTIME_FACTOR = 1e6;
constexpr double NS_PER_S = 1e9;

// One byte written as 0xNN or in decimal (a leading zero does not make it octal).
std::string parse_byte(std::string_view text, uint8_t& byte) {
    const auto value = hex_or_decimal(text, 0xFFU);
    if (!value) {
        return "not a byte (0xNN or decimal): " + devices::quoted(text);
    }
    byte = static_cast<uint8_t>(*value);
    return {};
}

// Microseconds, from 0 to a second.
std::string parse_tolerance(std::string_view text, int64_t& microseconds) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0 ||
        value > MAX_TOLERANCE_US) {
        return "not a whole number of microseconds from 0 to 1000000: " + devices::quoted(text);
    }
    microseconds = value;
    return {};
}

// A 32-bit address written as 0xNNNNNNNN or in decimal.
std::string parse_address(std::string_view text, std::optional<uint32_t>& address) {
    const auto value = hex_or_decimal(text, UINT32_MAX);
    if (!value) {
        return "not a 32-bit address (0xNNNNNNNN or decimal): " + devices::quoted(text);
    }
    address = value;
    return {};
}

// A run length in seconds: a finite number, at least a nanosecond, at most 1e6 s.
std::string parse_duration(std::string_view text, std::optional<double>& duration_s) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::invalid_argument || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return "not a number of seconds: " + devices::quoted(text);
    }
    if (error == std::errc::result_out_of_range || value > MAX_DURATION_S ||
        std::llround(value * NS_PER_S) < 1) {
        return "must lie between 1e-9 and 1e6 s: " + devices::quoted(text);
    }
    duration_s = value;
    return {};
}

// A pace: virtual seconds per wall second, from a thousandth to a million, or 0 (as fast as the
// run goes, beside --serve).
std::string parse_factor(std::string_view text, std::optional<double>& factor) {
    const auto value = finite_number(text);
    if (!value ||
        (*value != 0.0 && (*value < MIN_REALTIME_FACTOR || *value > MAX_REALTIME_FACTOR))) {
        return "not 0 or a factor between 0.001 and 1e6: " + devices::quoted(text);
    }
    factor = value;
    return {};
}

// "tcp:PORT", or "pty" where a terminal is allowed.
std::string parse_line(std::string_view text, bool pty_allowed, std::optional<LiveLine>& line) {
    if (pty_allowed && text == "pty") {
        line = LiveLine{.kind = LiveLine::Kind::Pty};
        return {};
    }
    constexpr std::string_view TCP = "tcp:";
    const std::string_view digits = text.starts_with(TCP) ? text.substr(TCP.size()) : "";
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        port > 0xFFFFU) {
        return std::string(pty_allowed ? "not pty or tcp:PORT" : "not tcp:PORT") +
               " (PORT 0 to 65535): " + devices::quoted(text);
    }
    line = LiveLine{.kind = LiveLine::Kind::Tcp, .port = static_cast<uint16_t>(port)};
    return {};
}

// A TCP port, 0 to 65535 (0: any free one). An option whose value may be left out takes the
// next argument as its value, so a file named after it is said to be the likely mistake.
std::string parse_port(std::string_view option, std::string_view text,
                       std::optional<uint16_t>& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        value > 0xFFFFU) {
        std::error_code unknown;
        const bool a_file = std::filesystem::exists(std::filesystem::path(text), unknown);
        return "not a port (0 to 65535): " + devices::quoted(text) +
               (a_file ? "; name the files before " + std::string(option) : "");
    }
    port = static_cast<uint16_t>(value);
    return {};
}

// Adds an option whose text value `parse` takes, refusing with the message `parse` gives.
// `value` names the value in the help and the refusals (SECONDS, FILE, [PORT]).
CLI::Option* add_parsed(CLI::App& app, const std::string& name, const std::string& value,
                        const std::function<std::string(const std::string&)>& parse,
                        const std::string& description) {
    return app
        .add_option_function<std::string>(
            name,
            [name, parse](const std::string& text) {
                if (auto error = parse(text); !error.empty()) {
                    throw CLI::ValidationError(name, error);
                }
            },
            description)
        ->option_text(value);
}

// What a run steered by a page or fed by a producer cannot also take.
std::string source_conflict(const RunOptions& options) {
    if (options.motion && options.scenario) {
        return "--motion takes no scenario: the producer streams the motion";
    }
    if (options.motion && options.serve) {
        return "--serve takes no --motion: the page steers the run's motion";
    }
    return {};
}

// Why the live options given do not go together; empty when they do. A page steers the run's
// pace and motion itself, unless the run follows a scenario as fast as it goes (--realtime 0).
std::string live_conflict(const RunOptions& options) {
    if (auto error = source_conflict(options); !error.empty()) {
        return error;
    }
    const bool whole = options.realtime == 0.0;
    if (!options.serve) {
        return whole
                   ? "--realtime 0 (a scenario's run as fast as it goes, shown whole) needs --serve"
                   : "";
    }
    if (options.realtime && !whole) {
        return "--serve takes --realtime 0 only: the page sets the pace of the run it steers";
    }
    if (options.scenario && !whole) {
        return "--serve with a scenario needs --realtime 0 (its run as fast as it goes, shown "
               "whole on the page)";
    }
    return {};
}

// The options of a live run, kept together.
void add_live_options(CLI::App& app, RunOptions& options) {
    add_parsed(
        app, "--realtime", "[FACTOR]",
        [&options](const std::string& text) { return parse_factor(text, options.realtime); },
        "lock virtual time to the wall clock, FACTOR times as fast (default 1); 0 beside "
        "--serve: the scenario's run as fast as it goes, shown whole")
        ->expected(0, 1)
        ->default_str("1");
    add_parsed(
        app, "--serial", "pty|tcp:PORT",
        [&options](const std::string& text) { return parse_line(text, true, options.serial); },
        "serve the radio line on a pseudo-terminal (pty) or on 127.0.0.1:PORT (tcp:PORT)");
    add_parsed(
        app, "--motion", "tcp:PORT",
        [&options](const std::string& text) { return parse_line(text, false, options.motion); },
        "stream the motion from a producer on 127.0.0.1:PORT (tcp:PORT), in scenario rows; no "
        "scenario beside it");
    add_parsed(
        app, "--serve", "[PORT]",
        [&options](const std::string& text) { return parse_port("--serve", text, options.serve); },
        "serve a page that steers the run, its motion and its pace, on 127.0.0.1:PORT (a free "
        "port when none is given); with --realtime 0, a page that shows the scenario's run")
        ->expected(0, 1)
        ->default_str("0");
}

// Refuses two live lines on one fixed port: the second would fail to bind once the run began.
void check_ports(const RunOptions& options, std::optional<uint16_t> gdb_port) {
    std::vector<std::pair<const char*, uint16_t>> fixed;
    if (options.serial && options.serial->kind == LiveLine::Kind::Tcp) {
        fixed.emplace_back("--serial", options.serial->port);
    }
    if (options.motion) {
        fixed.emplace_back("--motion", options.motion->port);
    }
    if (options.serve) {
        fixed.emplace_back("--serve", *options.serve);
    }
    if (gdb_port) {
        fixed.emplace_back("--gdb", *gdb_port);
    }
    for (auto one = fixed.begin(); one != fixed.end(); ++one) {
        for (auto other = std::next(one); other != fixed.end(); ++other) {
            if (one->second != 0 && one->second == other->second) {
                throw CLI::ValidationError(other->first, "the same port as " +
                                                             std::string(one->first) + ": " +
                                                             std::to_string(other->second));
            }
        }
    }
}

// What a debugged run cannot honour: the debugger holds the run's pace, and its runner serves no
// live line and no page.
std::string debugger_conflict(const RunOptions& options) {
    if (options.realtime) {
        return "--gdb takes no --realtime: the debugger sets the pace of the run";
    }
    if (options.serial) {
        return "--gdb takes no --serial: a debugged run serves no radio line";
    }
    if (options.serve) {
        return "--gdb takes no --serve: the debugger, not a page, steers a debugged run";
    }
    if (options.coverage || options.profile) {
        return std::string("--gdb takes no ") + (options.coverage ? "--coverage" : "--profile") +
               ": a debugger may load other code into the run";
    }
    return {};
}

// The scenario files the arguments name: a folder's .csv files in name order.
std::vector<std::filesystem::path> scenario_files(const std::vector<std::string>& arguments) {
    std::vector<std::filesystem::path> files;
    for (const std::string& argument : arguments) {
        std::error_code unknown;
        if (!std::filesystem::is_directory(argument, unknown)) {
            files.emplace_back(argument);
            continue;
        }
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(argument, unknown)) {
            if (entry.path().extension() == ".csv" && entry.is_regular_file(unknown)) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// One scenario is a single run; several, or a folder, a campaign, whose runs keep no outputs
// but their verdicts and take no live line.
void take_scenarios(RunOptions& options) {
    const std::vector<std::string>& arguments = options.scenario_arguments;
    std::error_code unknown;
    if (arguments.size() == 1 && !std::filesystem::is_directory(arguments.front(), unknown)) {
        options.scenario = arguments.front();
        return;
    }
    if (arguments.empty()) {
        return;
    }
    options.campaign = scenario_files(arguments);
    if (options.campaign.empty()) {
        throw CLI::ValidationError("no scenario (.csv) in " + devices::quoted(arguments.front()));
    }
    const bool standard_input = std::any_of(options.campaign.begin(), options.campaign.end(),
                                            [](const auto& file) { return file == "-"; });
    if (standard_input) {
        throw CLI::ValidationError("standard input (-) serves one run only, not several");
    }
    if (options.log || options.vcd || options.expect_log || options.coverage || options.realtime ||
        options.serial || options.motion || options.serve) {
        throw CLI::ValidationError("several scenarios run apart with their verdicts only: "
                                   "--log, --vcd, --expect-log, --coverage and live lines take "
                                   "one");
    }
    if (options.campaign_run) {
        if (*options.campaign_run >= options.campaign.size()) {
            throw CLI::ValidationError("--campaign-run: no such run");
        }
        options.scenario = options.campaign[*options.campaign_run];
        options.campaign.clear();
        options.junit = options.campaign_report;
    }
}

// What the options given refuse together, once all are parsed.
void check_together(RunOptions& options, std::optional<uint16_t> gdb_port) {
    take_scenarios(options);
    if (gdb_port && !options.campaign.empty()) {
        throw CLI::ValidationError("--gdb debugs one run: give one scenario");
    }
    if (options.junit && !options.expect && !options.expect_log) {
        throw CLI::ValidationError(
            "--junit needs --expect or --expect-log: its test cases are the expectations");
    }
    if (options.tolerance_us != 0 && !options.expect_log) {
        throw CLI::ValidationError("--tolerance-us goes with --expect-log");
    }
    if (auto error = gdb_port ? debugger_conflict(options) : ""; !error.empty()) {
        throw CLI::ValidationError(error);
    }
    if (auto error = live_conflict(options); !error.empty()) {
        throw CLI::ValidationError(error);
    }
    check_ports(options, gdb_port);
}

// A file that exists and is not a folder.
std::string existing_file(const std::string& text) {
    std::error_code unknown;
    const auto status = std::filesystem::status(text, unknown);
    if (!std::filesystem::exists(status)) {
        return "no such file: " + devices::quoted(text);
    }
    if (std::filesystem::is_directory(status)) {
        return "a folder, not a file: " + devices::quoted(text);
    }
    return {};
}

const CLI::Validator EXISTING_FILE([](const std::string& text) { return existing_file(text); }, "");

// An existing file or folder, or `-` for standard input.
const CLI::Validator SCENARIO_OR_FOLDER(
    [](const std::string& text) {
        std::error_code unknown;
        return text == "-" || std::filesystem::is_directory(text, unknown) ? std::string()
                                                                           : existing_file(text);
    },
    "");

} // namespace

void add_run_options(CLI::App& app, RunOptions& options) {
    app.add_option("SCENARIO", options.scenario_arguments,
                   "motion scenario (CSV), - for standard input; built-in default if none; "
                   "several, or a folder of them, run apart and in parallel")
        ->check(SCENARIO_OR_FOLDER);
    add_parsed(
        app, "--duration", "SECONDS",
        [&options](const std::string& text) { return parse_duration(text, options.duration_s); },
        "seconds to run (default: to a scenario file's last row + 5 s; the built-in "
        "scenario, 20 s)");
    app.add_option("--log", options.log,
                   "write the event log (CSV) to FILE, - for standard output (default: none)")
        ->option_text("FILE");
    app.add_option("--vcd", options.vcd,
                   "write the waveform trace (VCD) to FILE, - for standard output (default: none)")
        ->option_text("FILE");
    app.add_option("--expect", options.expect,
                   "check the run against the expectations in FILE (one a line; see the README) "
                   "and say of each whether it held; status 3 when one did not")
        ->option_text("FILE")
        ->check(EXISTING_FILE);
    app.add_option("--expect-log", options.expect_log,
                   "check that the run's event log is the stored one in FILE: the same rows in "
                   "order, each time within --tolerance-us; status 3 when it is not")
        ->option_text("FILE")
        ->check(EXISTING_FILE);
    add_parsed(
        app, "--tolerance-us", "MICROSECONDS",
        [&options](const std::string& text) { return parse_tolerance(text, options.tolerance_us); },
        "how far a time may lie from the stored log's (default 0)");
    // How a campaign starts each of its runs: the same arguments, and which one this is.
    app.add_option("--campaign-run", options.campaign_run)->group("");
    app.add_option("--campaign-report", options.campaign_report)->group("");
    app.add_option("--junit", options.junit,
                   "write the expectations' verdict as a JUnit XML report to FILE, - for standard "
                   "output (needs --expect)")
        ->option_text("FILE");
    add_parsed(
        app, "--whoami", "BYTE",
        [&options](const std::string& text) { return parse_byte(text, options.whoami); },
        "identity byte the sensor answers, 0xNN or decimal (default 0x68)");
    app.add_option("--sensor-profile", options.sensor_profile,
                   "the sensor's imperfections (offsets, noise, scale and cross-axis errors) from "
                   "FILE (default: an ideal part)")
        ->option_text("FILE")
        ->check(EXISTING_FILE);
    app.add_flag("--ad0-high", options.ad0_high,
                 "the sensor's AD0 pin is high: it answers at 0x69 (default: low, 0x68)");
    app.add_flag("--no-sensor", options.no_sensor, "no sensor on the I2C bus (default: one)");
    app.add_option("--faults", options.faults,
                   "the sensor's faults at chosen moments, a schedule of t_s,fault,value rows "
                   "(sensor_lost, sensor_back, nack_burst, corrupt_byte, sensor_reset)")
        ->option_text("FILE")
        ->check(EXISTING_FILE);
    app.add_flag("--pll-never-locks", options.pll_never_locks, "fault: the main PLL never locks");
    app.add_flag("--pllsai1-never-locks", options.pllsai1_never_locks,
                 "fault: PLLSAI1 (the USB clock) never locks");
    app.add_flag("--i2c-bus-stuck", options.i2c_bus_stuck,
                 "fault: a device holds the I2C bus, so it is never free");
    app.add_flag("--no-tick-folding", options.no_tick_folding,
                 "take every tick of a delay on its own (slower, same events)");
    add_live_options(app, options);
    app.parse_complete_callback([&options] { check_together(options, std::nullopt); });
}

void add_board_options(CLI::App& app, RunOptions& options, BoardOptions& board_options) {
    app.add_option("FIRMWARE", board_options.firmware,
                   "the firmware image: ELF, Intel HEX (.hex) or raw binary (.bin)")
        ->required()
        ->check(EXISTING_FILE);
    add_run_options(app, options);
    app.add_option("--coverage", options.coverage,
                   "write what the image ran to FILE as an lcov tracefile (lines, functions, "
                   "branches) for genhtml; the image must carry its debug information")
        ->option_text("FILE");
    app.add_option("--profile", options.profile,
                   "write the image's cycles by call stack to FILE: collapsed stacks (for "
                   "flamegraph.pl or speedscope), or a speedscope file when FILE ends in .json")
        ->option_text("FILE");
    add_parsed(
        app, "--load-address", "ADDRESS",
        [&board_options](const std::string& text) {
            return parse_address(text, board_options.load_address);
        },
        "where a raw binary image (.bin) is loaded, 0xNNNNNNNN or decimal (default 0x08000000, "
        "the start of flash)");
    app.add_flag("--no-idle-skipping", board_options.no_idle_skipping,
                 "execute every round of the waiting loops (slower, same events)");
    app.add_flag("--no-interpreter", board_options.no_interpreter,
                 "execute every instruction in the engine (slower, same events)");
    add_parsed(
        app, "--gdb", "[PORT]",
        [&board_options](const std::string& text) {
            return parse_port("--gdb", text, board_options.gdb_port);
        },
        "serve a debugger on 127.0.0.1:PORT (a free port when none is given), the core halted "
        "at its reset vector; no --realtime, --serial or --serve beside it")
        ->expected(0, 1)
        ->default_str("0");
    // In place of add_run_options' check: the same, with the debugger's port.
    app.parse_complete_callback([&options, &board_options] {
        if (board_options.load_address && board_options.firmware.extension() != ".bin") {
            throw CLI::ValidationError("--load-address goes with a raw binary image (.bin) only");
        }
        check_together(options, board_options.gdb_port);
    });
}

} // namespace tools
