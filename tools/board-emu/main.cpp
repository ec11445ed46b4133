// board-emu: runs the firmware image from reset on the emulated board (the STM32L452 with the
// MPU-6050 on I2C1 and the radio line on USART2), in emulated time, against a modelled sensor
// that follows a motion scenario.
#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "emu/board.h"
#include "tools/errors.h"
#include "tools/outputs.h"
#include "tools/run_inputs.h"
#include "tools/run_options.h"

#include <CLI/CLI.hpp>

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

struct BoardOptions {
    std::filesystem::path firmware;
    bool no_idle_skipping = false;
};

std::unique_ptr<emu::Board> load_board(const std::filesystem::path& firmware) {
    try {
        return std::make_unique<emu::Board>(firmware);
    } catch (const emu::ElfError& error) {
        throw tools::InputError(error.what());
    }
}

// Runs in steps of one emulated second and, when standard error is a terminal and the run is
// longer than a few seconds, shows how far it has got.
emu::RunResult run_with_progress(emu::Board& board, trace::Nanoseconds length) {
    constexpr trace::Nanoseconds step = 1'000'000'000;
    const bool show = isatty(STDERR_FILENO) == 1 && length > 3 * step;
    emu::RunResult result{};
    for (trace::Nanoseconds until = std::min(step, length);;
         until = std::min(until + step, length)) {
        if (show) {
            fmt::print(stderr, "\r\033[K");
            std::fflush(stderr);
        }
        result = board.run_until(until);
        if (show) {
            fmt::print(stderr, "\rboard-emu: {:.0f} of {:.0f} s", static_cast<double>(until) / 1e9,
                       static_cast<double>(length) / 1e9);
        }
        if (result.halt || until == length) {
            break;
        }
    }
    if (show) {
        fmt::print(stderr, "\r\033[K");
    }
    return result;
}

void run(const tools::RunOptions& options, const BoardOptions& board_options) {
    const devices::MotionScenario scenario = tools::load_scenario(options);
    const std::unique_ptr<emu::Board> board = load_board(board_options.firmware);
    tools::Outputs outputs(options);

    devices::Mpu6050 sensor(scenario, options.whoami);
    if (!options.no_sensor) {
        board->attach_sensor(sensor);
    }
    const emu::Chip& chip = board->chip();
    board->set_firmware_view(
        {.band =
             [&chip] {
                 return trace::Band{chip.global<int16_t>("min_zval").value_or(0),
                                    chip.global<int16_t>("max_zval").value_or(0),
                                    chip.global<int16_t>("min_yval").value_or(0),
                                    chip.global<int16_t>("max_yval").value_or(0)};
             },
         .variables =
             [&chip] {
                 return trace::Variables{.gx = chip.global<float>("Gx").value_or(0.0F),
                                         .gy = chip.global<float>("Gy").value_or(0.0F),
                                         .gz = chip.global<float>("Gz").value_or(0.0F),
                                         .newzval = chip.global<int16_t>("newzval").value_or(0),
                                         .newyval = chip.global<int16_t>("newyval").value_or(0),
                                         .movFB = chip.global<int16_t>("movFB").value_or(0),
                                         .movLR = chip.global<int16_t>("movLR").value_or(0),
                                         .BV = chip.global<int16_t>("BV").value_or(0)};
             }});
    board->chip().set_faults({.pll_never_locks = options.pll_never_locks,
                              .pllsai1_never_locks = options.pllsai1_never_locks,
                              .i2c_bus_stuck = options.i2c_bus_stuck});
    board->chip().set_idle_skipping(!board_options.no_idle_skipping);
    board->add_sink(outputs.sink());
    const emu::RunResult result = run_with_progress(*board, tools::run_length(options));
    outputs.sink().end(result.time);
    for (const std::string& warning : board->chip().warnings()) {
        fmt::print(stderr, "board-emu: warning: {}\n", warning);
    }
}

void add_options(CLI::App& app, tools::RunOptions& options, BoardOptions& board_options) {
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
    BoardOptions board_options;
    return tools::run_tool(
        "board-emu", "Runs the motion transmitter's firmware image on an emulated board.", argc,
        argv, [&](CLI::App& app) { add_options(app, options, board_options); },
        [&] { run(options, board_options); });
}
