// motion-sim: runs the firmware from reset on the simulated board, in virtual time, against a
// modelled MPU-6050 that follows a motion scenario.
#include "default_scenario.h"
#include "sim_bridge.h"

#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "sim/sim.h"
#include "tools/errors.h"
#include "tools/outputs.h"
#include "tools/run_options.h"

#include <cmath>
#include <optional>
#include <sstream>

int firmware_main(); // the firmware's main, renamed for the host build

namespace {

constexpr double kDefaultDurationS = 20.0;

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

void run(const tools::RunOptions& options) {
    const devices::MotionScenario scenario = load_scenario(options);
    tools::Outputs outputs(options);

    sim::reset();
    sim::faults().pll_never_locks = options.pll_never_locks;
    sim::faults().pllsai1_never_locks = options.pllsai1_never_locks;
    devices::Mpu6050 sensor(scenario, options.whoami);
    if (!options.no_sensor) {
        sim::attach_i2c1_device(devices::Mpu6050::bus_address, sensor);
    }
    motion_sim::SimBridge bridge(outputs.sink());
    sim::add_listener(bridge);
    sim::set_run_end(std::llround(options.duration_s.value_or(kDefaultDurationS) * 1e9));
    try {
        firmware_main();
    } catch (const sim::Stopped& stopped) {
        outputs.sink().end(stopped.time());
    }
    sim::reset();
}

} // namespace

int main(int argc, char** argv) {
    tools::RunOptions options;
    return tools::run_tool(
        "motion-sim",
        "Runs the motion transmitter's firmware on a simulated board in virtual time.", argc, argv,
        [&options](CLI::App& app) { tools::add_run_options(app, options); },
        [&options] { run(options); });
}
