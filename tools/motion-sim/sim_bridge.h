// Turns what the simulation reports into trace events, adding what only the firmware knows: the
// rest band at each PA8 edge and the rates and mapping state at each byte.
#pragma once

#include "sim/sim.h"
#include "trace/sink.h"

namespace motion_sim {

class SimBridge final : public sim::Listener {
  public:
    explicit SimBridge(trace::Sink& sink) : sink_(sink) {}

    void pa8(sim::Nanoseconds time, bool level) override;
    void uart_tx(sim::Nanoseconds time, uint8_t byte, sim::Picoseconds bit_period) override;
    void i2c(const sim::I2cEvent& event) override;
    void halt(sim::Nanoseconds time, std::string_view function) override;

  private:
    trace::Sink& sink_;
};

} // namespace motion_sim
