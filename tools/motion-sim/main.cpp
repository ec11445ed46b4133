// motion-sim: runs the firmware from reset on the simulated board, in virtual time, against a
// modelled MPU-6050 that follows a motion scenario.
#include "tools/errors.h"
#include "tools/outputs.h"
#include "tools/run_options.h"
#include "tools/sim_run.h"

#include <CLI/CLI.hpp>

#include <fmt/core.h>

#include <cstdio>
#include <string>

namespace {

void run(const tools::RunOptions& options) {
    tools::SimRun sim_run(options);
    tools::Outputs outputs(options);
    const tools::RunReport report = sim_run.run({&outputs.sink()});
    outputs.summary().not_shown(report.not_shown);
    for (const std::string& warning : report.warnings) {
        fmt::print(stderr, "motion-sim: warning: {}\n", warning);
    }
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
