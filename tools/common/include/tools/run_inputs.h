// What a run takes from its options: the motion scenario and the run length.
#pragma once

#include "devices/motion_scenario.h"
#include "tools/run_options.h"
#include "trace/sink.h"

namespace tools {

// The scenario the options name, or the built-in one; InputError for a bad file.
devices::MotionScenario load_scenario(const RunOptions& options);

// The run length asked for, 20 s by default.
trace::Nanoseconds run_length(const RunOptions& options);

} // namespace tools
