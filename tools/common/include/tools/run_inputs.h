// What a run takes from its options: the motion scenario and the run length.
#pragma once

#include "devices/motion_scenario.h"
#include "tools/run_options.h"
#include "trace/sink.h"

#include <functional>
#include <string>

namespace tools {

// Where a streamed scenario says how it ends, and where a producer may connect.
using SayMotion = std::function<void(const std::string&)>;

// The scenario the options name, or the built-in one; InputError for a bad file. A file is read
// whole; standard input (`-`), a FIFO and a producer on --motion tcp:PORT are streamed, and
// `say` told where a producer may connect and how its stream ends.
devices::MotionScenario load_scenario(const RunOptions& options, const SayMotion& say = {});

// The run length asked for, 20 s by default.
trace::Nanoseconds run_length(const RunOptions& options);

} // namespace tools
