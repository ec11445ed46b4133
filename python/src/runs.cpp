#include "runs.h"

#include "devices/motion_scenario.h"
#include "tools/board_run.h"
#include "tools/command_line.h"
#include "tools/errors.h"
#include "tools/expectation_file.h"
#include "tools/expectations.h"
#include "tools/golden_log.h"
#include "tools/outputs.h"
#include "tools/run_end.h"
#include "tools/run_inputs.h"
#include "tools/run_options.h"
#include "tools/sim_run.h"
#include "vtime/vtime.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <mutex>
#include <sstream>
#include <utility>

namespace motion_py {
namespace {

std::mutex& turn() {
    static std::mutex mutex;
    return mutex;
}

// The motion from its text; its run lasts to its last row and a little beyond, as a file's does.
devices::MotionScenario given_motion(const Motion& motion, tools::RunOptions& options) {
    std::istringstream text(*motion.csv);
    devices::MotionScenario scenario = [&] {
        try {
            return devices::MotionScenario::parse(text);
        } catch (const devices::ScenarioError& error) {
            throw tools::InputError(motion.name + ": " + error.what());
        }
    }();
    if (!options.duration_s && !scenario.rows().empty()) {
        options.duration_s = vtime::seconds(scenario.rows().back().time) + tools::AFTER_LAST_ROW_S;
    }
    return scenario;
}

// The arguments as the tool takes them; a live option is refused, since nothing here serves or
// paces a run.
void parse(Board board, const std::vector<std::string>& args, tools::RunOptions& options,
           tools::BoardOptions& board_options) {
    const auto refusal = tools::parse_command_line(
        [&](CLI::App& app) {
            if (board == Board::Emulated) {
                tools::add_board_options(app, options, board_options);
            } else {
                tools::add_run_options(app, options);
            }
        },
        args);
    if (refusal) {
        throw tools::InputError(*refusal);
    }
    if (options.realtime || options.serial || options.motion || options.serve ||
        board_options.gdb_port) {
        throw tools::InputError(
            "a run here is not live: no pace, line, producer, page or debugger");
    }
    if (!options.campaign.empty()) {
        throw tools::InputError("one scenario a run: run each of the others on its own");
    }
}

std::unique_ptr<tools::Runner> build(Board board, const Motion& motion, tools::RunOptions& options,
                                     const tools::BoardOptions& board_options) {
    devices::MotionScenario scenario =
        motion.csv ? given_motion(motion, options) : tools::load_scenario(options);
    if (board == Board::Emulated) {
        return std::make_unique<tools::BoardRun>(options, board_options, std::move(scenario));
    }
    return std::make_unique<tools::SimRun>(options, std::move(scenario));
}

Verdict verdict_of(const Recording& recording, std::vector<tools::Expectation> expectations,
                   const std::string& source) {
    tools::Expectations sink(std::move(expectations), source);
    recording.replay(sink);
    std::ostringstream text;
    sink.verdict(text);
    Verdict verdict{.held = sink.all_held(), .text = text.str(), .results = {}};
    for (std::size_t n = 0; n < sink.expectations().size(); ++n) {
        const auto& broken = sink.broken()[n];
        verdict.results.push_back({.expectation = sink.expectations()[n].name(),
                                   .held = !broken,
                                   .why = broken ? broken->why : "",
                                   .events = broken ? broken->events("") : ""});
    }
    return verdict;
}

} // namespace

Run run_firmware(Board board, const std::vector<std::string>& args, const Motion& motion) {
    const std::scoped_lock lock(turn());
    tools::RunOptions options;
    tools::BoardOptions board_options;
    parse(board, args, options, board_options);
    const std::unique_ptr<tools::Runner> runner = build(board, motion, options, board_options);
    std::ostringstream summary;
    const std::vector<std::filesystem::path> inputs = tools::input_files(
        options, board == Board::Emulated ? std::optional(board_options.firmware) : std::nullopt);
    tools::Outputs outputs(options, inputs, {}, &summary);
    auto recording = std::make_shared<Recording>();
    Run run{.report = runner->run({&outputs.sink(), recording.get()}),
            .summary = {},
            .recording = recording};
    tools::close_outputs(outputs, run.report);
    run.summary = summary.str();
    return run;
}

Verdict check(const Recording& recording, const std::string& text) {
    std::istringstream in(text);
    return verdict_of(recording, tools::parse_expectations(in, "expectations"), "expectations");
}

Verdict check_file(const Recording& recording, const std::string& file) {
    return verdict_of(recording, tools::read_expectations(file), file);
}

Verdict check_log(const Recording& recording, const std::string& file, int64_t tolerance_us) {
    if (tolerance_us < 0 || tolerance_us > tools::MAX_TOLERANCE_US) {
        throw tools::InputError("a tolerance is whole microseconds from 0 to 1000000, not " +
                                std::to_string(tolerance_us));
    }
    constexpr int64_t NS_PER_US = 1000;
    std::vector<tools::Expectation> expectations;
    expectations.push_back(tools::golden_log(file, tolerance_us * NS_PER_US));
    return verdict_of(recording, std::move(expectations), file);
}

} // namespace motion_py
