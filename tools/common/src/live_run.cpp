#include "tools/live_run.h"

#include "tools/errors.h"

namespace tools {

LiveRun::LiveRun(const RunOptions& options, const std::string& tool) {
    if (options.realtime) {
        pacer_.emplace(clock_, *options.realtime,
                       [tool](const std::string& text) { say(tool, text); });
    }
}

} // namespace tools
