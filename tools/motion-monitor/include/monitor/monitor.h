// The monitor's view of the radio line: each byte that arrives is timed by the clock, from the
// first byte on, shown in runs of equal codes as the tools' summary shows them, written to the
// event log as a `tx` row, and counted into the statistics printed at the end.
#pragma once

#include "monitor/clock.h"
#include "monitor/link_stats.h"
#include "tools/code_runs.h"
#include "trace/sink.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>

namespace monitor {

class Monitor {
  public:
    // `log`, when given, is told of each byte and of the end.
    Monitor(const Clock& clock, std::ostream& out, trace::Sink* log);

    // Bytes that have just arrived, all at the clock's present time.
    void receive(const uint8_t* bytes, std::size_t count);
    // The input ended (`signal` 0) or a signal ended the monitor: the run under way, an end
    // line, then the statistics.
    void finish(int signal);

    [[nodiscard]] const LinkStats& stats() const { return stats_; }

  private:
    const Clock& clock_;
    std::ostream& out_;
    trace::Sink* log_;
    std::optional<trace::Nanoseconds> origin_; // the clock's time of the first byte
    tools::CodeRuns runs_;
    LinkStats stats_;
};

} // namespace monitor
