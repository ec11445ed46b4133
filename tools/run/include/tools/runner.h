// What the tools ask of a run of the firmware, on the simulated board or the emulated one: its
// pace and its end, its length and motion, and the run itself from reset.
#pragma once

#include "devices/motion_scenario.h"
#include "tools/pacer.h"
#include "tools/run_report.h"
#include "trace/sink.h"

#include <csignal>
#include <vector>

namespace tools {

class Runner {
  public:
    Runner() = default;
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;
    Runner(Runner&&) = delete;
    Runner& operator=(Runner&&) = delete;
    virtual ~Runner() = default;

    // Runs from reset for the length asked for, or up to a halt, then ends the sinks. Once.
    virtual RunReport run(const std::vector<trace::Sink*>& sinks) = 0;
    // Paces the run's events with `pace`, before any sink sees them.
    virtual void pace_with(Pace& pace) = 0;
    // Ends the run where it has got to once `*request` is non-zero (a signal by default).
    virtual void end_on(const volatile std::sig_atomic_t& request) = 0;

    [[nodiscard]] virtual trace::Nanoseconds length() const = 0;
    [[nodiscard]] virtual const devices::MotionScenario& motion() const = 0;
};

} // namespace tools
