// A trace sink that keeps every event a run reports, in order, for the tests to check and to
// compare between runs and between the simulation and the emulator.
#pragma once

#include "trace/sink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

struct Recording {
    struct Level {
        trace::Nanoseconds time;
        bool level;
        bool operator==(const Level&) const = default;
    };
    struct Byte {
        trace::Nanoseconds time;
        uint8_t value;
        trace::Picoseconds bit_period;
        bool operator==(const Byte&) const = default;
    };
    struct Halt {
        trace::Nanoseconds time;
        std::string function;
        bool operator==(const Halt&) const = default;
    };
    struct Reset {
        trace::Nanoseconds time;
        std::string cause;
        bool operator==(const Reset&) const = default;
    };
    struct BandAt {
        trace::Nanoseconds time;
        trace::Band band;
    };
    struct VariablesAt {
        trace::Nanoseconds time;
        trace::Variables vars;
    };

    std::vector<Level> levels; // PA8
    std::vector<Byte> bytes;
    std::vector<trace::I2cEvent> bus; // I2C1
    std::vector<Halt> halts;
    std::vector<Reset> resets;
    std::vector<trace::Nanoseconds> ends;
    std::vector<BandAt> bands;
    std::vector<VariablesAt> states;

    // The times of the I2C starts (not the repeated ones): one per transaction.
    [[nodiscard]] std::vector<trace::Nanoseconds> starts() const {
        std::vector<trace::Nanoseconds> times;
        for (const trace::I2cEvent& event : bus) {
            if (event.kind == trace::I2cEvent::Kind::Start) {
                times.push_back(event.time);
            }
        }
        return times;
    }
    [[nodiscard]] std::optional<std::string> halted_in() const {
        return halts.empty() ? std::nullopt : std::optional<std::string>(halts.back().function);
    }
};

class Recorder final : public trace::Sink, public Recording {
  public:
    void pa8(trace::Nanoseconds time, bool level) override { levels.push_back({time, level}); }
    void band(trace::Nanoseconds time, const trace::Band& band) override {
        bands.push_back({time, band});
    }
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override {
        bytes.push_back({time, byte, bit_period});
    }
    void i2c(const trace::I2cEvent& event) override { bus.push_back(event); }
    void variables(trace::Nanoseconds time, const trace::Variables& vars) override {
        states.push_back({time, vars});
    }
    void halt(trace::Nanoseconds time, std::string_view function) override {
        halts.push_back({time, std::string(function)});
    }
    void reset(trace::Nanoseconds time, std::string_view cause) override {
        resets.push_back({time, std::string(cause)});
    }
    void end(trace::Nanoseconds time) override { ends.push_back(time); }
};

} // namespace support
