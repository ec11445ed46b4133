#include "tools/run_end.h"

#include "tools/errors.h"

namespace tools {

int end_run(const std::string& tool, Outputs& outputs, const RunReport& report) {
    outputs.summary().not_shown(report.not_shown);
    outputs.summary().clipped(report.clipping);
    outputs.commit();
    for (const std::string& warning : report.warnings) {
        say(tool, "warning: " + warning);
    }
    return report.interrupted_by != 0 ? 128 + report.interrupted_by : 0;
}

} // namespace tools
