// What a tool adds to a run that is watched live, from the options: the pacer that locks it to
// the wall clock (--realtime) and the radio line served live (--serial).
#pragma once

#include "devices/motion_scenario.h"
#include "tools/pacer.h"
#include "tools/run_options.h"
#include "tools/steady_clock.h"

#include "trace/sink.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tools {

class LiveRun {
  public:
    // `tool` names the tool in the lines it says on standard error.
    LiveRun(const RunOptions& options, const std::string& tool);

    // The pacer, when the run is paced.
    Pacer* pacer() { return pacer_ ? &*pacer_ : nullptr; }
    // A paced run's clock starts with its motion: a streamed scenario's first row is waited for
    // here, before the run begins, and said as such, rather than taken for the run falling
    // behind once it has begun. A stream that ends without a row, or a signal, ends the wait.
    void await_motion(const devices::MotionScenario& motion) const;
    // The sinks of the run: the live line's, then `outputs`.
    std::vector<trace::Sink*> sinks(trace::Sink& outputs);

  private:
    std::string tool_;
    SteadyClock clock_;
    std::optional<Pacer> pacer_;
    std::unique_ptr<trace::Sink> serial_;
};

} // namespace tools
