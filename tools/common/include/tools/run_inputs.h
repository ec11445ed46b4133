// What a run takes from its options: the motion scenario and the run length.
#pragma once

#include "devices/motion_scenario.h"
#include "tools/run_options.h"
#include "trace/sink.h"

namespace tools {

// The scenario the options name, or the built-in one; InputError for a bad file.
devices::MotionScenario load_scenario(const RunOptions& options);

// How long a run of `motion` lasts: the --duration asked for; without one, to the last row of the
// scenario file the options name plus AFTER_LAST_ROW_S, so that the motion's end and what follows
// it are seen; the built-in scenario (or a motion given without a file) BUILT_IN_DURATION_S.
inline constexpr double AFTER_LAST_ROW_S = 5.0;
inline constexpr double BUILT_IN_DURATION_S = 20.0;
trace::Nanoseconds run_length(const RunOptions& options, const devices::MotionScenario& motion);

} // namespace tools
