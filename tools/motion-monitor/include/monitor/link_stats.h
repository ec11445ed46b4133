// What tells whether a board on the radio line is healthy: how many bytes came and how fast, the
// period between them (38 ms, 39 ms when a sensor read runs past its tick) with its jitter, the
// longest gap, and the share of each code.
#pragma once

#include "trace/sink.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>

namespace monitor {

class LinkStats {
  public:
    // A byte at `time` (nanoseconds since the first byte); times never go back.
    void add(trace::Nanoseconds time, uint8_t byte);

    [[nodiscard]] uint64_t bytes() const { return bytes_; }
    // Bytes per second from the first byte to the last; nullopt below two bytes.
    [[nodiscard]] std::optional<double> bytes_per_second() const;
    // The mean time between bytes and its standard deviation, in nanoseconds.
    [[nodiscard]] std::optional<double> mean_period() const;
    [[nodiscard]] std::optional<double> jitter() const;
    [[nodiscard]] std::optional<trace::Nanoseconds> longest_gap() const;
    // How many periods lay within half a millisecond of the firmware's 38 ms, of the 39 ms of a
    // round whose sensor read ran past its tick, and elsewhere.
    [[nodiscard]] const std::array<uint64_t, 3>& period_classes() const { return classes_; }
    // The share (0..1) of the bytes that were `byte`; for a byte that is no command, the share of
    // all such bytes together.
    [[nodiscard]] double share(uint8_t byte) const;

    // The statistics as lines for a person.
    void print(std::ostream& out) const;

  private:
    static constexpr std::size_t CODES = 5;

    uint64_t bytes_ = 0;
    trace::Nanoseconds first_ = 0;
    trace::Nanoseconds last_ = 0;
    trace::Nanoseconds longest_ = 0;
    double mean_ = 0.0;       // of the periods so far, updated as each comes (Welford)
    double square_sum_ = 0.0; // of their deviations from the mean
    std::array<uint64_t, CODES + 1> counts_{}; // the codes, then every other byte
    std::array<uint64_t, 3> classes_{};        // 38 ms, 39 ms, other
};

} // namespace monitor
