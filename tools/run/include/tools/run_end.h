// The end of a run as a tool shows it: what the reports could not read and where the sensor
// clipped into the summary, the outputs written and put in place, each warning on standard
// error, and the exit status (128 + the signal that ended the run early, else 3 when the run's
// expectations did not all hold, else 0).
#pragma once

#include "tools/outputs.h"
#include "tools/run_report.h"

#include <string>

namespace tools {

// What the reports could not read and where the sensor clipped into the summary, then the
// outputs written and put in place.
void close_outputs(Outputs& outputs, const RunReport& report);

int end_run(const std::string& tool, Outputs& outputs, const RunReport& report);

} // namespace tools
