#include "tools/run_options.h"

#include "devices/quoted.h"
#include "tools/errors.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {
namespace {

constexpr double MAX_DURATION_S = 1e6;
constexpr double MIN_REALTIME_FACTOR = 1e-3;
constexpr double MAX_REALTIME_FACTOR = 1e6;
constexpr double NS_PER_S = 1e9;
constexpr int HEX = 16;
constexpr int DECIMAL = 10;

// One byte written as 0xNN or in decimal (a leading zero does not make it octal).
std::string parse_byte(std::string_view text, uint8_t& byte) {
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const std::string_view digits = hex ? text.substr(2) : text;
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? HEX : DECIMAL);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        value > 0xFFU) {
        return "not a byte (0xNN or decimal): " + devices::quoted(text);
    }
    byte = static_cast<uint8_t>(value);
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
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        (value != 0.0 && (value < MIN_REALTIME_FACTOR || value > MAX_REALTIME_FACTOR))) {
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

// Why the live options given do not go together; empty when they do. A page steers the run's
// pace and motion itself, unless the run follows a scenario as fast as it goes (--realtime 0).
std::string live_conflict(const RunOptions& options) {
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
void add_live_options(CLI::App& app, RunOptions& options, CLI::Option* scenario) {
    app.add_option_function<std::string>(
           "--realtime",
           [&options](const std::string& text) {
               if (auto error = parse_factor(text, options.realtime); !error.empty()) {
                   throw CLI::ValidationError("--realtime", error);
               }
           },
           "lock virtual time to the wall clock, FACTOR times as fast (default 1); 0 beside "
           "--serve: the scenario's run as fast as it goes, shown whole")
        ->expected(0, 1)
        ->default_str("1");
    app.add_option_function<std::string>(
        "--serial",
        [&options](const std::string& text) {
            if (auto error = parse_line(text, true, options.serial); !error.empty()) {
                throw CLI::ValidationError("--serial", error);
            }
        },
        "serve the radio line on a pseudo-terminal (pty) or on 127.0.0.1:PORT (tcp:PORT)");
    auto* motion =
        app.add_option_function<std::string>(
               "--motion",
               [&options](const std::string& text) {
                   if (auto error = parse_line(text, false, options.motion); !error.empty()) {
                       throw CLI::ValidationError("--motion", error);
                   }
               },
               "stream the motion from a producer on 127.0.0.1:PORT (tcp:PORT), in scenario rows")
            ->excludes(scenario);
    app.add_option_function<uint16_t>(
           "--serve", [&options](uint16_t port) { options.serve = port; },
           "serve a page that steers the run, its motion and its pace, on 127.0.0.1:PORT (a free "
           "port when none is given); with --realtime 0, a page that shows the scenario's run")
        ->expected(0, 1)
        ->default_str("0")
        ->type_name("[PORT]")
        ->excludes(motion);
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
// live line.
std::string debugger_conflict(const RunOptions& options) {
    if (options.realtime) {
        return "--gdb takes no --realtime: the debugger sets the pace of the run";
    }
    if (options.serial) {
        return "--gdb takes no --serial: a debugged run serves no radio line";
    }
    return {};
}

// What the options given refuse together, once all are parsed.
void check_together(const RunOptions& options, std::optional<uint16_t> gdb_port) {
    if (auto error = live_conflict(options); !error.empty()) {
        throw CLI::ValidationError(error);
    }
    if (auto error = gdb_port ? debugger_conflict(options) : ""; !error.empty()) {
        throw CLI::ValidationError(error);
    }
    check_ports(options, gdb_port);
}

// An existing file, or `-` for standard input.
const CLI::Validator FILE_OR_STDIN(
    [](std::string& text) { return text == "-" ? std::string() : CLI::ExistingFile(text); },
    "FILE or -");

} // namespace

void add_run_options(CLI::App& app, RunOptions& options) {
    auto* scenario =
        app.add_option("scenario", options.scenario,
                       "motion scenario (CSV), - for standard input; built-in default if none")
            ->check(FILE_OR_STDIN);
    app.add_option_function<std::string>(
        "--duration",
        [&options](const std::string& text) {
            if (auto error = parse_duration(text, options.duration_s); !error.empty()) {
                throw CLI::ValidationError("--duration", error);
            }
        },
        "seconds to run (default: to a scenario file's last row + 5 s; the built-in "
        "scenario, 20 s)");
    app.add_option("--log", options.log,
                   "write the event log (CSV) to FILE, - for standard output (default: none)");
    app.add_option("--vcd", options.vcd,
                   "write the waveform trace (VCD) to FILE, - for standard output (default: none)");
    app.add_option_function<std::string>(
        "--whoami",
        [&options](const std::string& text) {
            if (auto error = parse_byte(text, options.whoami); !error.empty()) {
                throw CLI::ValidationError("--whoami", error);
            }
        },
        "identity byte the sensor answers (default 0x68)");
    app.add_option("--sensor-profile", options.sensor_profile,
                   "the sensor's imperfections (offsets, noise, scale and cross-axis errors) from "
                   "FILE (default: an ideal part)")
        ->check(CLI::ExistingFile);
    app.add_flag("--ad0-high", options.ad0_high,
                 "the sensor's AD0 pin is high: it answers at 0x69 (default: low, 0x68)");
    app.add_flag("--no-sensor", options.no_sensor, "no sensor on the I2C bus (default: one)");
    app.add_flag("--pll-never-locks", options.pll_never_locks, "fault: the main PLL never locks");
    app.add_flag("--pllsai1-never-locks", options.pllsai1_never_locks,
                 "fault: PLLSAI1 (the USB clock) never locks");
    app.add_flag("--i2c-bus-stuck", options.i2c_bus_stuck,
                 "fault: a device holds the I2C bus, so it is never free");
    app.add_flag("--no-tick-folding", options.no_tick_folding,
                 "take every tick of a delay on its own (slower, same events)");
    add_live_options(app, options, scenario);
    app.parse_complete_callback([&options] { check_together(options, std::nullopt); });
}

void add_board_options(CLI::App& app, RunOptions& options, BoardOptions& board_options) {
    app.add_option("firmware", board_options.firmware, "the firmware image (ELF)")
        ->required()
        ->check(CLI::ExistingFile);
    add_run_options(app, options);
    app.add_flag("--no-idle-skipping", board_options.no_idle_skipping,
                 "execute every round of the waiting loops (slower, same events)");
    app.add_flag("--no-interpreter", board_options.no_interpreter,
                 "execute every instruction in the engine (slower, same events)");
    app.add_option_function<uint16_t>(
           "--gdb", [&board_options](uint16_t port) { board_options.gdb_port = port; },
           "serve a debugger on 127.0.0.1:PORT (a free port when none is given), the core halted "
           "at its reset vector")
        ->expected(0, 1)
        ->default_str("0")
        ->type_name("[PORT]")
        ->excludes("--serve");
    // In place of add_run_options' check: the same, with the debugger's port.
    app.parse_complete_callback(
        [&options, &board_options] { check_together(options, board_options.gdb_port); });
}

std::optional<std::string> parse_command_line(const std::function<void(CLI::App&)>& add_options,
                                              std::vector<std::string> args) {
    CLI::App app;
    add_options(app);
    std::reverse(args.begin(), args.end()); // CLI11 takes the arguments last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& refused) {
        return refused.what();
    }
    return std::nullopt;
}

int run_tool(const std::string& name, const std::string& description, int argc, char** argv,
             const std::function<void(CLI::App&)>& add_options,
             const std::function<int()>& body) noexcept {
    try {
        CLI::App app{description, name};
        add_options(app);
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp& help) {
            return app.exit(help);
        } catch (const CLI::ParseError& error) {
            say(name, std::string(error.what()) + " (see --help)");
            return EXIT_BAD_INPUT;
        }
        return body();
    } catch (const InputError& error) {
        say(name, error.what());
        return EXIT_BAD_INPUT;
    } catch (const WriteError& error) {
        say(name, error.what());
        return EXIT_INTERNAL;
    } catch (const Interrupted& interrupted) {
        say(name, interrupted.what());
        return 128 + interrupted.signal();
    } catch (const std::exception& error) {
        say(name, std::string("internal failure: ") + error.what());
        return EXIT_INTERNAL;
    } catch (...) {
        say(name, "internal failure");
        return EXIT_INTERNAL;
    }
}

} // namespace tools
