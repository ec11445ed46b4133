// board-emu: runs the firmware image from reset on the emulated board (the STM32L452 with the
// MPU-6050 on I2C1 and the radio line on USART2), in emulated time, against a modelled sensor
// that follows a motion scenario.
#include "gdb_run.h"
#include "serve/firmware_tool.h"
#include "tools/board_run.h"
#include "tools/command_line.h"
#include "tools/run_end.h"
#include "tools/run_options.h"
#include "vtime/vtime.h"

#include <fmt/core.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

constexpr trace::Nanoseconds SHOW_PROGRESS_BEYOND = 3'000'000'000;

using vtime::seconds;

// Shows on a terminal how far a run longer than a few seconds has got, and clears the line at
// its end; a terminal that cannot take it loses only the display.
void show_progress(trace::Nanoseconds reached, trace::Nanoseconds length, bool ended) {
    const std::string text = ended ? "\r\033[K"
                                   : fmt::format("\r\033[Kboard-emu: {:.0f} of {:.0f} s",
                                                 seconds(reached), seconds(length));
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
    (void)std::fflush(stderr);
}

// A run of the image; one a person waits for at a terminal shows its progress.
std::unique_ptr<tools::Runner> build(const tools::RunOptions& options,
                                     const tools::BoardOptions& board_options,
                                     devices::MotionScenario motion) {
    auto run = std::make_unique<tools::BoardRun>(options, board_options, std::move(motion));
    if (!tools::page_steers(options) && isatty(STDERR_FILENO) == 1 &&
        run->length() > SHOW_PROGRESS_BEYOND) {
        run->show_progress(show_progress);
    }
    return run;
}

} // namespace

int main(int argc, char** argv) {
    tools::RunOptions options;
    tools::BoardOptions board_options;
    return tools::run_tool(
        "board-emu", "Runs the motion transmitter's firmware image on an emulated board.", argc,
        argv, [&](CLI::App& app) { tools::add_board_options(app, options, board_options); },
        [&] {
            if (board_options.gdb_port) {
                return board_emu::run_with_gdb(options, board_options, *board_options.gdb_port);
            }
            return serve::run_firmware_tool(
                options, {.name = "board-emu",
                          .image = board_options.firmware,
                          .build = [&board_options](const tools::RunOptions& run_options,
                                                    devices::MotionScenario motion) {
                              return build(run_options, board_options, std::move(motion));
                          }});
        });
}
