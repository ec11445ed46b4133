// Where a run's events go: the person's summary on standard output, and the event log and the
// waveform trace when asked for.
#pragma once

#include "tools/fanout.h"
#include "tools/run_options.h"
#include "tools/summary.h"
#include "trace/event_log.h"
#include "trace/vcd_writer.h"

#include <fstream>
#include <memory>

namespace tools {

class Outputs {
  public:
    // Opens the files named in `options`; InputError when one cannot be written.
    explicit Outputs(const RunOptions& options);

    trace::Sink& sink() { return fanout_; }
    Summary& summary() { return summary_; }

  private:
    Summary summary_;
    std::ofstream log_file_;
    std::ofstream vcd_file_;
    std::unique_ptr<trace::EventLog> log_;
    std::unique_ptr<trace::VcdWriter> vcd_;
    Fanout fanout_;
};

} // namespace tools
