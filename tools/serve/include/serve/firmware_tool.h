// The body of a tool that runs the firmware (motion-sim, board-emu) once its options are parsed:
// a plain run, a paced one with its live line, a scenario's run shown whole to the pages, or the
// runs a page steers, each built by the tool and ended as the tools end a run.
#pragma once

#include "devices/motion_scenario.h"
#include "tools/run_options.h"
#include "tools/runner.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace serve {

struct FirmwareTool {
    using Build = std::function<std::unique_ptr<tools::Runner>(const tools::RunOptions& options,
                                                               devices::MotionScenario motion)>;

    std::string name;                           // names the tool in what it says
    std::optional<std::filesystem::path> image; // the image it runs, an input of each run
    Build build;                                // one run, from reset
};

// The exit status: the run's, or 128 + the signal that ended the serving.
int run_firmware_tool(const tools::RunOptions& options, const FirmwareTool& tool);

} // namespace serve
