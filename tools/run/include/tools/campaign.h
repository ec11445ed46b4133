// Several scenarios in one call: each run by this same program on its own, in a process of its
// own (a tool's run is one per process), as many at once as the machine has cores, with the
// options given. One line for each scenario in order, what did not hold below it, then a total;
// with --junit, one report with a test suite for each scenario.
#pragma once

#include "tools/run_options.h"

#include <string>

namespace tools {

// The exit status: the first run's that failed otherwise than by its expectations, else 3 when
// one's expectations did not all hold, else 0.
int run_campaign(const RunOptions& options, const std::string& tool);

} // namespace tools
