// A run steered from the page (--serve): the server up for the whole session, and the run built
// from reset, its motion from the page, its pace the page's; built again from reset at each
// restart the page asks for. A run that ends by itself leaves the server up for a restart until
// SIGINT or SIGTERM. Without --duration a run goes on as long as a run may (1e6 s).
#pragma once

#include "devices/motion_scenario.h"
#include "tools/pacer.h"
#include "tools/run_options.h"
#include "trace/sink.h"

#include <csignal>
#include <functional>
#include <string>

namespace serve {

// What a tool builds one run with.
struct ServedRun {
    const tools::RunOptions& options; // with the length of the run
    devices::MotionScenario motion;   // from the page
    tools::Pace& pace;
    const volatile std::sig_atomic_t& end_request; // the run ends where it is once non-zero
    trace::Sink& page;                             // what the pages are shown
};

// Runs each run with `run_one`, which returns the tool's exit status; returns the last one's.
int serve_runs(const tools::RunOptions& options, const std::string& tool,
               const std::function<int(ServedRun&)>& run_one);

} // namespace serve
