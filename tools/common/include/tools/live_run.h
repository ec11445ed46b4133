// What a tool adds to a run that is watched live, from the options: the pacer that locks it to
// the wall clock (--realtime) and the radio line served live (--serial).
#pragma once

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
    // The sinks of the run: the live line's, then `outputs`.
    std::vector<trace::Sink*> sinks(trace::Sink& outputs);

  private:
    SteadyClock clock_;
    std::optional<Pacer> pacer_;
    std::unique_ptr<trace::Sink> serial_;
};

} // namespace tools
