#include "serve/firmware_tool.h"

#include "serve/served_runs.h"
#include "tools/campaign.h"
#include "tools/errors.h"
#include "tools/interrupt.h"
#include "tools/live_run.h"
#include "tools/outputs.h"
#include "tools/run_end.h"
#include "tools/run_inputs.h"

#include <utility>
#include <vector>

namespace serve {
namespace {

ServedBy served_by(const FirmwareTool& tool) {
    return {.tool = tool.name, .image = tool.image};
}

// Each run from the page's reset: the radio line's server stays up across them.
int run_steered(const tools::RunOptions& options, const FirmwareTool& tool) {
    tools::LiveRun live(options, tool.name);
    return serve_runs(options, served_by(tool), [&](ServedRun& served) {
        const std::unique_ptr<tools::Runner> runner =
            tool.build(served.options, std::move(served.motion));
        runner->pace_with(served.pace);
        runner->end_on(served.end_request);
        tools::Outputs outputs(served.options, tools::input_files(served.options, tool.image),
                               tool.name);
        served.pace.before_waits([&outputs] { outputs.stream_out(); });
        std::vector<trace::Sink*> sinks = live.sinks(outputs.sink());
        sinks.push_back(&served.page);
        return tools::end_run(tool.name, outputs, runner->run(sinks));
    });
}

} // namespace

int run_firmware_tool(const tools::RunOptions& options, const FirmwareTool& tool) {
    if (!options.campaign.empty()) {
        return tools::run_campaign(options, tool.name);
    }
    tools::catch_interrupts();
    if (tools::page_steers(options)) {
        return run_steered(options, tool);
    }
    const std::unique_ptr<tools::Runner> runner =
        tool.build(options, tools::load_scenario(options, [&tool](const std::string& text) {
                       tools::say(tool.name, text);
                   }));
    tools::LiveRun live(options, tool.name);
    live.await_motion(runner->motion());
    tools::Pacer* pacer = live.pacer();
    if (pacer != nullptr) {
        runner->pace_with(*pacer);
    }
    tools::Outputs outputs(options, tools::input_files(options, tool.image), tool.name);
    if (pacer != nullptr) {
        pacer->before_waits([&outputs] { outputs.stream_out(); });
    }
    if (!options.serve) {
        return tools::end_run(tool.name, outputs, runner->run(live.sinks(outputs.sink())));
    }
    // The scenario's run as fast as it goes, shown whole to the pages.
    return serve_scenario_run(options, served_by(tool), [&](WatchedRun& watched) {
        runner->pace_with(watched.pace);
        std::vector<trace::Sink*> sinks = live.sinks(outputs.sink());
        sinks.push_back(&watched.page);
        return tools::end_run(tool.name, outputs, runner->run(sinks));
    });
}

} // namespace serve
