// board-emu: runs the firmware image from reset on the emulated board (the STM32L452 with the
// MPU-6050 on I2C1 and the radio line on USART2), in emulated time, against a modelled sensor
// that follows a motion scenario.
#include "default_scenario.h"

#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "emu/board.h"
#include "tools/errors.h"
#include "tools/outputs.h"
#include "tools/run_options.h"

#include <fmt/core.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

constexpr double DEFAULT_DURATION_S = 20.0;

struct BoardOptions {
    std::filesystem::path firmware;
    emu::ChipFaults faults;
    bool no_idle_skipping = false;
};

devices::MotionScenario load_scenario(const tools::RunOptions& options) {
    try {
        if (options.scenario) {
            return devices::MotionScenario::load(*options.scenario);
        }
        std::istringstream built_in{std::string(motion_sim::default_scenario)};
        return devices::MotionScenario::parse(built_in);
    } catch (const devices::ScenarioError& error) {
        throw tools::InputError(error.what());
    }
}

std::unique_ptr<emu::Board> load_board(const std::filesystem::path& firmware) {
    try {
        return std::make_unique<emu::Board>(firmware);
    } catch (const emu::ElfError& error) {
        throw tools::InputError(error.what());
    }
}

void run(const tools::RunOptions& options, const BoardOptions& board_options) {
    const devices::MotionScenario scenario = load_scenario(options);
    const std::unique_ptr<emu::Board> board = load_board(board_options.firmware);
    tools::Outputs outputs(options);

    devices::Mpu6050 sensor(scenario, options.whoami);
    if (!options.no_sensor) {
        board->attach_i2c(devices::Mpu6050::bus_address, sensor);
    }
    board->set_faults(board_options.faults);
    board->set_idle_skipping(!board_options.no_idle_skipping);
    board->add_sink(outputs.sink());
    board->run(std::llround(options.duration_s.value_or(DEFAULT_DURATION_S) * 1e9));
    for (const std::string& warning : board->warnings()) {
        fmt::print(stderr, "board-emu: warning: {}\n", warning);
    }
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs the motion transmitter's firmware image on an emulated board.", "board-emu"};
    BoardOptions board_options;
    app.add_option("firmware", board_options.firmware, "the firmware image (ELF)")
        ->required()
        ->check(CLI::ExistingFile);
    tools::RunOptions options;
    tools::add_run_options(app, options);
    app.add_flag("--pll-never-locks", board_options.faults.pll_never_locks,
                 "the main PLL never locks");
    app.add_flag("--pllsai1-never-locks", board_options.faults.pllsai1_never_locks,
                 "PLLSAI1 (the USB clock) never locks");
    app.add_flag("--i2c-bus-stuck", board_options.faults.i2c_bus_stuck,
                 "a device holds the I2C bus, so it is never free");
    app.add_flag("--no-idle-skipping", board_options.no_idle_skipping,
                 "execute every cycle of the waiting loops (slower, same events)");
    return tools::run_tool("board-emu", app, argc, argv,
                           [&options, &board_options] { run(options, board_options); });
}
