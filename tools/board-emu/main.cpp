// board-emu: runs the firmware image from reset on the emulated board (the STM32L452 with the
// MPU-6050 on I2C1 and the radio line on USART2), in emulated time, against a modelled sensor
// that follows a motion scenario.
#include "tools/board_run.h"
#include "tools/errors.h"
#include "tools/outputs.h"
#include "tools/run_inputs.h"
#include "tools/run_options.h"

#include <CLI/CLI.hpp>

#include <fmt/core.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

constexpr trace::Nanoseconds kShowProgressBeyond = 3'000'000'000;

double seconds(trace::Nanoseconds time) {
    return static_cast<double>(time) / 1e9;
}

// Shows on a terminal how far a run longer than a few seconds has got.
void show_progress(trace::Nanoseconds reached, trace::Nanoseconds length) {
    fmt::print(stderr, "\r\033[Kboard-emu: {:.0f} of {:.0f} s", seconds(reached), seconds(length));
    std::fflush(stderr);
}

void run(const tools::RunOptions& options, const tools::BoardOptions& board_options) {
    tools::BoardRun board_run(options, board_options);
    tools::Outputs outputs(options);
    const bool show =
        isatty(STDERR_FILENO) == 1 && tools::run_length(options) > kShowProgressBeyond;
    const tools::RunReport report =
        board_run.run({&outputs.sink()}, show ? tools::BoardRun::Progress(show_progress) : nullptr);
    if (show) {
        fmt::print(stderr, "\r\033[K");
    }
    outputs.summary().not_shown(report.not_shown);
    for (const std::string& warning : report.warnings) {
        fmt::print(stderr, "board-emu: warning: {}\n", warning);
    }
}

void add_options(CLI::App& app, tools::RunOptions& options, tools::BoardOptions& board_options) {
    app.add_option("firmware", board_options.firmware, "the firmware image (ELF)")
        ->required()
        ->check(CLI::ExistingFile);
    tools::add_run_options(app, options);
    app.add_flag("--no-idle-skipping", board_options.no_idle_skipping,
                 "execute every cycle of the waiting loops (slower, same events)");
}

} // namespace

int main(int argc, char** argv) {
    tools::RunOptions options;
    tools::BoardOptions board_options;
    return tools::run_tool(
        "board-emu", "Runs the motion transmitter's firmware image on an emulated board.", argc,
        argv, [&](CLI::App& app) { add_options(app, options, board_options); },
        [&] { run(options, board_options); });
}
