// motion-sim: runs the firmware from reset on the simulated board, in virtual time, against a
// modelled MPU-6050 that follows a motion scenario.
#include "firmware_probe.h"

#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "sim/sim.h"
#include "tools/errors.h"
#include "tools/outputs.h"
#include "tools/run_inputs.h"
#include "tools/run_options.h"

#include <CLI/CLI.hpp>

int firmware_main(); // the firmware's main, renamed for the host build

namespace {

void set_faults(const tools::RunOptions& options) {
    sim::faults().pll_never_locks = options.pll_never_locks;
    sim::faults().pllsai1_never_locks = options.pllsai1_never_locks;
    sim::faults().i2c_bus_busy = options.i2c_bus_stuck;
}

void run(const tools::RunOptions& options) {
    const devices::MotionScenario scenario = tools::load_scenario(options);
    tools::Outputs outputs(options);

    sim::reset();
    set_faults(options);
    devices::Mpu6050 sensor(scenario, options.whoami);
    if (!options.no_sensor) {
        sim::attach_i2c1_device(devices::Mpu6050::bus_address, sensor);
    }
    motion_sim::FirmwareProbe probe(outputs.sink());
    sim::add_sink(probe);
    sim::add_sink(outputs.sink());
    sim::set_run_end(tools::run_length(options));
    try {
        firmware_main();
    } catch (const sim::Stopped&) {
        // The run ended or the firmware halted; the sinks have been told.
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
