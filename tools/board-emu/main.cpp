// board-emu: runs the firmware image from reset on the emulated board (the STM32L452 with the
// MPU-6050 on I2C1 and the radio line on USART2), in emulated time, against a modelled sensor
// that follows a motion scenario.
#include "gdb_run.h"
#include "serve/served_runs.h"
#include "tools/board_run.h"
#include "tools/command_line.h"
#include "tools/errors.h"
#include "tools/interrupt.h"
#include "tools/live_run.h"
#include "tools/outputs.h"
#include "tools/run_inputs.h"
#include "tools/run_options.h"
#include "vtime/vtime.h"

#include <fmt/core.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

constexpr trace::Nanoseconds SHOW_PROGRESS_BEYOND = 3'000'000'000;

using vtime::seconds;

// Shows on a terminal how far a run longer than a few seconds has got; a terminal that cannot
// take it loses only the display.
void show(const std::string& text) {
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
    (void)std::fflush(stderr);
}

void show_progress(trace::Nanoseconds reached, trace::Nanoseconds length) {
    show(fmt::format("\r\033[Kboard-emu: {:.0f} of {:.0f} s", seconds(reached), seconds(length)));
}

int conclude(tools::Outputs& outputs, const tools::RunReport& report) {
    outputs.summary().not_shown(report.not_shown);
    outputs.summary().clipped(report.clipping);
    outputs.commit();
    for (const std::string& warning : report.warnings) {
        tools::say("board-emu", "warning: " + warning);
    }
    return report.interrupted_by != 0 ? 128 + report.interrupted_by : 0;
}

// Each run from the page's reset: the radio line's server stays up across them.
int run_served(const tools::RunOptions& options, const tools::BoardOptions& board_options) {
    tools::catch_interrupts();
    tools::LiveRun live(options, "board-emu");
    return serve::serve_runs(options, {.tool = "board-emu", .image = board_options.firmware},
                             [&](serve::ServedRun& served) {
                                 tools::BoardRun board_run(served.options, board_options,
                                                           std::move(served.motion));
                                 board_run.pace_with(served.pace);
                                 board_run.end_on(served.end_request);
                                 tools::Outputs outputs(served.options, {board_options.firmware});
                                 served.pace.before_waits([&outputs] { outputs.stream_out(); });
                                 std::vector<trace::Sink*> sinks = live.sinks(outputs.sink());
                                 sinks.push_back(&served.page);
                                 return conclude(outputs, board_run.run(sinks));
                             });
}

int run(const tools::RunOptions& options, const tools::BoardOptions& board_options) {
    if (tools::page_steers(options)) {
        return run_served(options, board_options);
    }
    tools::catch_interrupts();
    tools::BoardRun board_run(options, board_options,
                              tools::load_scenario(options, [](const std::string& text) {
                                  tools::say("board-emu", text);
                              }));
    tools::LiveRun live(options, "board-emu");
    live.await_motion(board_run.motion());
    if (tools::Pacer* pacer = live.pacer()) {
        board_run.pace_with(*pacer);
    }
    std::vector<std::filesystem::path> inputs{board_options.firmware};
    if (options.scenario && *options.scenario != "-") {
        inputs.push_back(*options.scenario);
    }
    tools::Outputs outputs(options, inputs);
    if (tools::Pacer* pacer = live.pacer()) {
        pacer->before_waits([&outputs] { outputs.stream_out(); });
    }
    const bool progress = isatty(STDERR_FILENO) == 1 && board_run.length() > SHOW_PROGRESS_BEYOND;
    const auto run_with = [&](const std::vector<trace::Sink*>& sinks) {
        const tools::RunReport report =
            board_run.run(sinks, progress ? tools::BoardRun::Progress(show_progress) : nullptr);
        if (progress) {
            show("\r\033[K");
        }
        return conclude(outputs, report);
    };
    if (!options.serve) {
        return run_with(live.sinks(outputs.sink()));
    }
    // The scenario's run as fast as it goes, shown whole to the pages.
    return serve::serve_scenario_run(
        options, {.tool = "board-emu", .image = board_options.firmware},
        [&](serve::WatchedRun& watched) {
            board_run.pace_with(watched.pace);
            std::vector<trace::Sink*> sinks = live.sinks(outputs.sink());
            sinks.push_back(&watched.page);
            return run_with(sinks);
        });
}

} // namespace

int main(int argc, char** argv) {
    tools::RunOptions options;
    tools::BoardOptions board_options;
    return tools::run_tool(
        "board-emu", "Runs the motion transmitter's firmware image on an emulated board.", argc,
        argv, [&](CLI::App& app) { tools::add_board_options(app, options, board_options); },
        [&] {
            return board_options.gdb_port
                       ? board_emu::run_with_gdb(options, board_options, *board_options.gdb_port,
                                                 conclude)
                       : run(options, board_options);
        });
}
