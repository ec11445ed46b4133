#include "serve/served_runs.h"

#include "serve/event_feed.h"
#include "serve/event_json.h"
#include "serve/page_motion.h"
#include "serve/page_server.h"
#include "serve/steered_pace.h"
#include "serve/steering.h"
#include "tools/errors.h"
#include "tools/interrupt.h"
#include "tools/steady_clock.h"

#include <fmt/format.h>

#include <memory>

namespace serve {
namespace {

constexpr double LONGEST_RUN_S = 1e6;

} // namespace

int serve_runs(const tools::RunOptions& options, const std::string& tool,
               const std::function<int(ServedRun&)>& run_one) {
    const auto tell = [&tool](const std::string& text) { tools::say(tool, text); };
    tools::RunOptions run_options = options;
    run_options.duration_s = options.duration_s.value_or(LONGEST_RUN_S);
    tools::SteadyClock clock;
    Steering steering(tools::interrupt_signal());
    EventFeed feed;
    const PageServer server(options.serve.value_or(0), steering, feed, clock, tell);
    for (unsigned number = 1;; ++number) {
        feed.restart();
        feed.push(fmt::format(R"({{"event":"run","number":{}}})", number));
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

} // namespace serve
