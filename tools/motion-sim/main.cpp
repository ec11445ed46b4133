// motion-sim: runs the firmware from reset on the simulated board, in virtual time, against a
// modelled MPU-6050 that follows a motion scenario.
#include "serve/firmware_tool.h"
#include "tools/command_line.h"
#include "tools/run_options.h"
#include "tools/sim_run.h"

#include <memory>
#include <utility>

int main(int argc, char** argv) {
    tools::RunOptions options;
    const serve::FirmwareTool tool{
        .name = "motion-sim",
        .image = std::nullopt,
        .build = [](const tools::RunOptions& run_options, devices::MotionScenario motion) {
            return std::make_unique<tools::SimRun>(run_options, std::move(motion));
        }};
    return tools::run_tool(
        tool.name, "Runs the motion transmitter's firmware on a simulated board in virtual time.",
        argc, argv, [&options](CLI::App& app) { tools::add_run_options(app, options); },
        [&] { return serve::run_firmware_tool(options, tool); });
}
