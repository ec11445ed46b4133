// What a tool adds to a run that is watched live, from the options: the pacer that locks it to
// the wall clock (--realtime).
#pragma once

#include "tools/pacer.h"
#include "tools/run_options.h"
#include "tools/steady_clock.h"

#include <optional>
#include <string>

namespace tools {

class LiveRun {
  public:
    // `tool` names the tool in the lines it says on standard error.
    LiveRun(const RunOptions& options, const std::string& tool);

    // The pacer, when the run is paced.
    Pacer* pacer() { return pacer_ ? &*pacer_ : nullptr; }

  private:
    SteadyClock clock_;
    std::optional<Pacer> pacer_;
};

} // namespace tools
