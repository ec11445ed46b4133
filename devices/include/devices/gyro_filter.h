// The gyroscope's digital low-pass filter as CONFIG's DLPF_CFG sets it, against the register
// map's table of bandwidths and delays: a first-order lag with its -3 dB point at the table's
// bandwidth, then a pure delay that brings the whole delay (the lag's is 1 / (2 pi bandwidth))
// to the table's. At 10 and 5 Hz the lag alone is longer than the table's delay (15.9 against
// 13.4 ms, 31.8 against 18.6 ms): there the delay is the lag's. The filter is evaluated exactly
// for the scenario's piecewise-linear rates, so no sample of the part's 8 kHz stream is stepped
// through one by one.
#pragma once

#include <devices/motion_scenario.h>

#include <array>
#include <cstdint>

namespace devices {

struct FilterSetting {
    double bandwidth_hz;
    double delay_s; // the table's
};

// By DLPF_CFG; 7 (reserved) as 0.
inline constexpr std::array<FilterSetting, 8> DLPF_TABLE{{{256.0, 0.98e-3},
                                                          {188.0, 1.9e-3},
                                                          {98.0, 2.8e-3},
                                                          {42.0, 4.8e-3},
                                                          {20.0, 8.3e-3},
                                                          {10.0, 13.4e-3},
                                                          {5.0, 18.6e-3},
                                                          {256.0, 0.98e-3}}};

class GyroFilter {
  public:
    explicit GyroFilter(uint8_t dlpf_cfg = 0) { set(dlpf_cfg); }

    // A new setting from now on; the filter's state carries over.
    void set(uint8_t dlpf_cfg);
    // The filter's output at `t` for the rates of `motion`; `t` never goes back.
    Rates at(const MotionScenario& motion, Nanoseconds t);

    [[nodiscard]] double time_constant_s() const { return tau_; }
    [[nodiscard]] Nanoseconds delay() const { return delay_; }

  private:
    double tau_ = 0.0;
    Nanoseconds delay_ = 0;
    Nanoseconds time_ = 0; // where the state is
    Rates state_{};
};

} // namespace devices
