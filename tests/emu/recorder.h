// A trace sink that keeps what a run reports, for the tests to compare.
#pragma once

#include "trace/sink.h"

#include <string>
#include <vector>

struct Recorder final : trace::Sink {
    struct Level {
        trace::Nanoseconds time;
        bool level;
        bool operator==(const Level&) const = default;
    };
    struct Byte {
        trace::Nanoseconds time;
        uint8_t value;
        trace::Picoseconds bit;
        bool operator==(const Byte&) const = default;
    };
    std::vector<Level> pa8_levels;
    std::vector<Byte> bytes;
    std::vector<trace::I2cEvent> bus;
    std::vector<std::string> halts;
    int ends = 0;

    void pa8(trace::Nanoseconds time, bool level, const trace::Band& /*band*/) override {
        pa8_levels.push_back({time, level});
    }
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override {
        bytes.push_back({time, byte, bit_period});
    }
    void i2c(const trace::I2cEvent& event) override { bus.push_back(event); }
    void variables(trace::Nanoseconds /*time*/, const trace::Variables& /*vars*/) override {}
    void halt(trace::Nanoseconds /*time*/, std::string_view function) override {
        halts.emplace_back(function);
    }
    void end(trace::Nanoseconds /*time*/) override { ++ends; }
};
