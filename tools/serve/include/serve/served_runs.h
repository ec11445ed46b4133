// A run steered from the page (--serve): the server up for the whole session, and the run built
// from reset, its motion from the page, its pace the page's; built again from reset at each
// restart the page asks for. A run that ends by itself leaves the server up for a restart until
// SIGINT or SIGTERM. Without --duration a run goes on as long as a run may (1e6 s).
// Or a run that follows its scenario (--serve --realtime 0), once, as fast as it goes, which the
// pages only watch.
#pragma once

#include "devices/motion_scenario.h"
#include "tools/pacer.h"
#include "tools/run_options.h"
#include "trace/sink.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace serve {

// What serves the pages, as the pages name it: the tool (which also names it on standard
// error), and the image it runs.
struct ServedBy {
    std::string tool;
    std::optional<std::filesystem::path> image = std::nullopt;
};

// What a tool builds one run with.
struct ServedRun {
    const tools::RunOptions& options; // with the length of the run
    devices::MotionScenario motion;   // from the page
    tools::Pace& pace;
    const volatile std::sig_atomic_t& end_request; // the run ends where it is once non-zero
    trace::Sink& page;                             // what the pages are shown
};

// Runs each run with `run_one`, which returns the tool's exit status; returns the last one's.
int serve_runs(const tools::RunOptions& options, const ServedBy& by,
               const std::function<int(ServedRun&)>& run_one);

// What a tool builds the run that follows its scenario with (--serve --realtime 0).
struct WatchedRun {
    tools::Pace& pace; // never waits; tells the pages the time reached
    trace::Sink& page; // what the pages are shown
};

// Serves the pages while `run_one` runs the scenario's run as fast as it goes, then until SIGINT
// or SIGTERM, so that a page that connects at any time is shown the run from its start, and
// after its end whole. Returns the run's exit status when a signal ended the run, else 128 + the
// signal that ended the serving.
int serve_scenario_run(const tools::RunOptions& options, const ServedBy& by,
                       const std::function<int(WatchedRun&)>& run_one);

} // namespace serve
