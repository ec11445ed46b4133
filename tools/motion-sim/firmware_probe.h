// What only the firmware knows, added to a run's report: the rest band before each PA8 edge and
// the rates and mapping state before each byte, read from the firmware's globals. Register it
// with the simulation before the sink it reports to, so that its additions come first.
#pragma once

#include "trace/sink.h"

namespace motion_sim {

class FirmwareProbe final : public trace::Sink {
  public:
    explicit FirmwareProbe(trace::Sink& out) : out_(out) {}

    void pa8(trace::Nanoseconds time, bool level) override;
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;

  private:
    trace::Sink& out_;
};

} // namespace motion_sim
