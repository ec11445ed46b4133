#include "support/recorded_run.h"

namespace support {
namespace {

class Recorder final : public sim::Listener {
  public:
    explicit Recorder(Recording& recording) : recording_(recording) {}

    void pa8(sim::Nanoseconds time, bool level) override {
        recording_.edges.push_back({time, level});
    }
    void uart_tx(sim::Nanoseconds time, uint8_t byte, sim::Picoseconds /*bit_period*/) override {
        recording_.bytes.push_back({time, byte});
    }
    void i2c(const sim::I2cEvent& event) override {
        if (event.kind == sim::I2cEvent::Kind::Start) {
            recording_.i2c_starts.push_back(event.time);
        }
    }
    void halt(sim::Nanoseconds /*time*/, std::string_view function) override {
        recording_.halted_in = std::string(function);
    }

  private:
    Recording& recording_;
};

} // namespace

Recording run_main_until(sim::Nanoseconds end) {
    Recording recording;
    Recorder recorder(recording);
    sim::add_listener(recorder);
    sim::set_run_end(end);
    try {
        firmware_main();
    } catch (const sim::Stopped&) {
        // The end of the run or a halt; the recorder has seen it.
    }
    sim::remove_listener(recorder);
    return recording;
}

} // namespace support
