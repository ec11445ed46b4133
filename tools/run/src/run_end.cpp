#include "tools/run_end.h"

#include "tools/errors.h"

namespace tools {

void close_outputs(Outputs& outputs, const RunReport& report) {
    outputs.summary().not_shown(report.not_shown);
    outputs.summary().clipped(report.clipping);
    outputs.summary().after_faults(report.faults, report.time);
    if (report.profile_line) {
        outputs.summary().line(*report.profile_line);
    }
    outputs.write_image_reports(report);
    outputs.commit();
}

int end_run(const std::string& tool, Outputs& outputs, const RunReport& report) {
    close_outputs(outputs, report);
    for (const std::string& warning : report.warnings) {
        say(tool, "warning: " + warning);
    }
    if (report.interrupted_by != 0) {
        return 128 + report.interrupted_by;
    }
    return outputs.as_expected() ? 0 : EXIT_EXPECTATIONS;
}

} // namespace tools
