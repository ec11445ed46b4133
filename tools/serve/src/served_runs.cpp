#include "serve/served_runs.h"

#include "tools/json_string.h"

#include "serve/event_feed.h"
#include "serve/event_json.h"
#include "serve/page_motion.h"
#include "serve/page_server.h"
#include "serve/reached_time.h"
#include "serve/steered_pace.h"
#include "serve/steering.h"
#include "tools/errors.h"
#include "tools/interrupt.h"
#include "tools/steady_clock.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <thread>

namespace serve {
namespace {

constexpr double LONGEST_RUN_S = 1e6;
// How often the wait after a watched run looks whether a signal came.
constexpr std::chrono::milliseconds SIGNAL_POLL{50};

// Where a run's motion comes from, as the pages name it.
std::string motion_source(const tools::RunOptions& options, RunKind kind) {
    if (kind == RunKind::Steered) {
        return "the page";
    }
    if (!options.scenario) {
        return "the built-in scenario";
    }
    return *options.scenario == "-" ? "standard input" : options.scenario->filename().string();
}

// The first line of each run the pages are shown: its number, and what runs it on what.
std::string run_line(unsigned number, const ServedBy& by, const std::string& motion) {
    const std::string image =
        by.image ? fmt::format(R"(,"image":{})", tools::json_string(by.image->filename().string()))
                 : "";
    return fmt::format(R"({{"event":"run","number":{},"tool":{}{},"motion":{}}})", number,
                       tools::json_string(by.tool), image, tools::json_string(motion));
}

} // namespace

int serve_runs(const tools::RunOptions& options, const ServedBy& by,
               const std::function<int(ServedRun&)>& run_one) {
    const auto tell = [&by](const std::string& text) { tools::say(by.tool, text); };
    tools::RunOptions run_options = options;
    run_options.duration_s = options.duration_s.value_or(LONGEST_RUN_S);
    tools::SteadyClock clock;
    Steering steering(tools::interrupt_signal());
    EventFeed feed;
    const PageServer server(options.serve.value_or(0), RunKind::Steered, steering, feed, clock,
                            tell);
    for (unsigned number = 1;; ++number) {
        feed.restart();
        feed.push(run_line(number, by, motion_source(options, RunKind::Steered)));
        EventJson page(feed);
        SteeredPace pace(steering, clock, tell);
        ServedRun run{.options = run_options,
                      .motion =
                          devices::MotionScenario::streamed(std::make_unique<PageMotion>(steering)),
                      .pace = pace,
                      .end_request = pace.end_request(),
                      .page = page};
        const int status = run_one(run);
        if (tools::interrupt_signal() != 0) {
            return status;
        }
        if (!steering.take_restart() && !steering.wait_for_restart()) {
            return 128 + tools::interrupt_signal();
        }
    }
}

int serve_scenario_run(const tools::RunOptions& options, const ServedBy& by,
                       const std::function<int(WatchedRun&)>& run_one) {
    const auto tell = [&by](const std::string& text) { tools::say(by.tool, text); };
    tools::SteadyClock clock;
    Steering steering(tools::interrupt_signal());
    steering.set_speed(Speed::Max);
    EventFeed feed;
    const PageServer server(options.serve.value_or(0), RunKind::Scenario, steering, feed, clock,
                            tell);
    feed.push(run_line(1, by, motion_source(options, RunKind::Scenario)));
    EventJson page(feed);
    ReachedTime pace(steering);
    WatchedRun run{.pace = pace, .page = page};
    const int status = run_one(run);
    if (tools::interrupt_signal() != 0) {
        return status;
    }
    while (tools::interrupt_signal() == 0) {
        std::this_thread::sleep_for(SIGNAL_POLL);
    }
    return 128 + tools::interrupt_signal();
}

} // namespace serve
