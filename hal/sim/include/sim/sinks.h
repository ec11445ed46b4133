// Where the simulation reports what a run shows, as it happens: the PA8 line, the bytes on
// USART2 TX, the I2C1 bus conditions, a halt and the end of the run. A sink stays registered
// until removed or until sim::reset(); sinks are not added or removed from within a call.
#pragma once

#include "trace/sink.h"

namespace sim {

void add_sink(trace::Sink& sink);
void remove_sink(trace::Sink& sink);

} // namespace sim
