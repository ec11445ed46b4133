#include "tools/run_inputs.h"

#include "tools/default_scenario.h"
#include "tools/errors.h"
#include "tools/live_listener.h"
#include "tools/stream_input.h"
#include "tools/streamed_motion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace tools {

namespace {

// Rows from a producer that connects to 127.0.0.1:`port`, the first one only: the port closes
// once it is taken, so that a second producer is refused rather than left waiting unanswered.
devices::MotionScenario from_producer(uint16_t port, const SayMotion& say) {
    auto listener = std::make_shared<net::LoopbackListener>(listen_for_live_line(port));
    const std::string where = "127.0.0.1:" + std::to_string(listener->port());
    if (say) {
        say("motion from a producer on " + where);
    }
    auto input = std::make_unique<StreamInput>(
        [listener]() mutable {
            int connection = -1;
            while (connection < 0 && StreamInput::wait_readable(listener->fd())) {
                connection = listener->take().value_or(-1);
            }
            listener.reset();
            return connection;
        },
        true);
    return devices::MotionScenario::streamed(
        std::make_unique<StreamedMotion>("motion producer on " + where, std::move(input), say));
}

devices::MotionScenario from_stream(const std::filesystem::path& path, const SayMotion& say) {
    if (path == "-") {
        auto input = std::make_unique<StreamInput>([] { return STDIN_FILENO; }, false);
        return devices::MotionScenario::streamed(
            std::make_unique<StreamedMotion>("standard input", std::move(input), say));
    }
    // Opened without waiting for a writer: the reads wait for one, and a signal ends the wait.
    auto input = std::make_unique<StreamInput>(
        [path] { return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }, true);
    return devices::MotionScenario::streamed(
        std::make_unique<StreamedMotion>(path.string(), std::move(input), say));
}

bool streamed(const std::filesystem::path& path) {
    std::error_code error;
    return path == "-" || std::filesystem::is_fifo(path, error);
}

} // namespace

bool is_streamed(const RunOptions& options) {
    return options.motion || (options.scenario && streamed(*options.scenario));
}

devices::MotionScenario load_scenario(const RunOptions& options, const SayMotion& say) {
    if (options.motion) {
        return from_producer(options.motion->port, say);
    }
    if (options.scenario && streamed(*options.scenario)) {
        return from_stream(*options.scenario, say);
    }
    try {
        if (options.scenario) {
            return devices::MotionScenario::load(*options.scenario);
        }
        std::istringstream built_in{std::string(DEFAULT_SCENARIO)};
        return devices::MotionScenario::parse(built_in);
    } catch (const devices::ScenarioError& error) {
        throw InputError(error.what());
    }
}

// The lines of a scenario file's leading comments that begin with `prefix`, without it, each at
// its own line number (the others blank), so that a fault names the scenario's line.
std::string header_lines(const std::filesystem::path& scenario, std::string_view prefix) {
    constexpr std::size_t MOST_LINES = 100; // as a profile file's
    std::ifstream in(scenario);
    std::string text;
    std::string kept;
    std::size_t lines = 0;
    for (std::string line; lines < MOST_LINES && std::getline(in, line) && line.starts_with('#');) {
        ++lines;
        text += line.starts_with(prefix) ? line.substr(prefix.size()) : std::string();
        text += '\n';
        if (line.starts_with(prefix)) {
            kept = text;
        }
    }
    return kept;
}

// Whether the run's scenario is a file whose header may carry lines for it.
bool has_header(const RunOptions& options) {
    return options.scenario && !options.motion && !streamed(*options.scenario);
}

devices::SensorProfile load_sensor_profile(const RunOptions& options) {
    try {
        if (options.sensor_profile) {
            return devices::SensorProfile::load(*options.sensor_profile);
        }
        if (has_header(options)) {
            std::istringstream header(header_lines(*options.scenario, "# sensor:"));
            try {
                return devices::SensorProfile::parse(header);
            } catch (const devices::ProfileError& error) {
                throw devices::ProfileError(error.line(),
                                            options.scenario->string() + ": " + error.what());
            }
        }
        return {};
    } catch (const devices::ProfileError& error) {
        throw InputError(error.what());
    }
}

std::vector<devices::Fault> load_faults(const RunOptions& options) {
    if (options.faults) {
        try {
            return devices::load_faults(*options.faults);
        } catch (const devices::FaultError& error) {
            throw InputError(options.faults->string() + ": " + error.what());
        }
    }
    if (!has_header(options)) {
        return {};
    }
    std::istringstream rows(header_lines(*options.scenario, "# fault:"));
    try {
        return devices::parse_fault_rows(rows);
    } catch (const devices::FaultError& error) {
        throw InputError(options.scenario->string() + ": " + error.what());
    }
}

std::vector<std::filesystem::path> input_files(const RunOptions& options,
                                               const std::optional<std::filesystem::path>& image) {
    std::vector<std::filesystem::path> inputs;
    if (image) {
        inputs.push_back(*image);
    }
    if (options.scenario && *options.scenario != "-") {
        inputs.push_back(*options.scenario);
    }
    for (const auto& read :
         {options.sensor_profile, options.faults, options.expect, options.expect_log}) {
        if (read) {
            inputs.push_back(*read);
        }
    }
    return inputs;
}

trace::Nanoseconds run_length(const RunOptions& options, const devices::MotionScenario& motion) {
    constexpr double NS_PER_S = 1e9;
    if (options.duration_s) {
        return std::llround(*options.duration_s * NS_PER_S);
    }
    if (!options.scenario || motion.is_streamed()) {
        return std::llround(BUILT_IN_DURATION_S * NS_PER_S);
    }
    const trace::Nanoseconds last_row = motion.rows().empty() ? 0 : motion.rows().back().time;
    return last_row + std::llround(AFTER_LAST_ROW_S * NS_PER_S);
}

} // namespace tools
