// Runs the firmware from reset, as the board would (the real main), on the simulation until a
// given virtual time, and keeps what it showed: the PA8 edges, the bytes on the radio line, the
// I2C transactions and a halt.
#pragma once

#include "sim/sim.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

int firmware_main(); // the firmware's main, renamed for the host build

namespace support {

struct Edge {
    sim::Nanoseconds time;
    bool level;
};

struct Byte {
    sim::Nanoseconds time;
    uint8_t value;
};

struct Recording {
    std::vector<Edge> edges;
    std::vector<Byte> bytes;
    std::vector<sim::Nanoseconds> i2c_starts; // each transaction's first start
    std::optional<std::string> halted_in;
};

// Runs main until `end` or a halt. Devices and faults are set up by the caller beforehand.
Recording run_main_until(sim::Nanoseconds end);

} // namespace support
