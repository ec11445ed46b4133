// motion-sim: runs the firmware from reset on the simulated board, in virtual time, against a
// modelled MPU-6050 that follows a motion scenario.
#include "serve/served_runs.h"
#include "tools/command_line.h"
#include "tools/errors.h"
#include "tools/interrupt.h"
#include "tools/live_run.h"
#include "tools/outputs.h"
#include "tools/run_inputs.h"
#include "tools/run_options.h"
#include "tools/sim_run.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

int conclude(tools::Outputs& outputs, const tools::RunReport& report) {
    outputs.summary().not_shown(report.not_shown);
    outputs.summary().clipped(report.clipping);
    outputs.commit();
    for (const std::string& warning : report.warnings) {
        tools::say("motion-sim", "warning: " + warning);
    }
    return report.interrupted_by != 0 ? 128 + report.interrupted_by : 0;
}

// Each run from the page's reset: the radio line's server stays up across them.
int run_served(const tools::RunOptions& options) {
    tools::catch_interrupts();
    tools::LiveRun live(options, "motion-sim");
    return serve::serve_runs(options, {.tool = "motion-sim"}, [&live](serve::ServedRun& served) {
        tools::SimRun sim_run(served.options, std::move(served.motion));
        sim_run.pace_with(served.pace);
        sim_run.end_on(served.end_request);
        tools::Outputs outputs(served.options, {});
        served.pace.before_waits([&outputs] { outputs.stream_out(); });
        std::vector<trace::Sink*> sinks = live.sinks(outputs.sink());
        sinks.push_back(&served.page);
        return conclude(outputs, sim_run.run(sinks));
    });
}

int run(const tools::RunOptions& options) {
    if (tools::page_steers(options)) {
        return run_served(options);
    }
    tools::catch_interrupts();
    tools::SimRun sim_run(options, tools::load_scenario(options, [](const std::string& text) {
                              tools::say("motion-sim", text);
                          }));
    tools::LiveRun live(options, "motion-sim");
    live.await_motion(sim_run.motion());
    if (tools::Pacer* pacer = live.pacer()) {
        sim_run.pace_with(*pacer);
    }
    std::vector<std::filesystem::path> inputs;
    if (options.scenario && *options.scenario != "-") {
        inputs.push_back(*options.scenario);
    }
    tools::Outputs outputs(options, inputs);
    if (tools::Pacer* pacer = live.pacer()) {
        pacer->before_waits([&outputs] { outputs.stream_out(); });
    }
    if (!options.serve) {
        return conclude(outputs, sim_run.run(live.sinks(outputs.sink())));
    }
    // The scenario's run as fast as it goes, shown whole to the pages.
    return serve::serve_scenario_run(
        options, {.tool = "motion-sim"}, [&](serve::WatchedRun& watched) {
            sim_run.pace_with(watched.pace);
            std::vector<trace::Sink*> sinks = live.sinks(outputs.sink());
            sinks.push_back(&watched.page);
            return conclude(outputs, sim_run.run(sinks));
        });
}

} // namespace

int main(int argc, char** argv) {
    tools::RunOptions options;
    return tools::run_tool(
        "motion-sim",
        "Runs the motion transmitter's firmware on a simulated board in virtual time.", argc, argv,
        [&options](CLI::App& app) { tools::add_run_options(app, options); },
        [&options] { return run(options); });
}
