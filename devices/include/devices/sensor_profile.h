// A part's imperfections, as the datasheet gives their ranges for one MPU-6050 or another: the
// zero-rate offset of each axis, the rate noise density, the scale-factor error of each axis and
// the cross-axis sensitivity, with the seed of the noise, so that a run stays the same run after
// run. Without a profile the part is ideal.
//
// The file form, one `key = value` per line, `#` starting a comment line:
//
//   offset_dps = 1.5, -0.8, 2.2     # zero-rate output of x, y, z in deg/s (datasheet: +-20)
//   noise_density = 0.005           # deg/s per sqrt(Hz), white, over the filter's bandwidth
//   scale_error = 0.01, -0.02, 0.0  # of x, y, z (datasheet: +-3 %)
//   cross_axis = 0.01               # each axis sees this part of the other two (datasheet: +-2 %)
//   filter = 1                      # the DLPF and its delay (gyro_filter.h): 1 on, 0 off
//   clock_error = 0.01              # the part's own oscillator, this much slow (+) or fast (-)
//   seed = 7                        # of the noise
#pragma once

#include <devices/motion_scenario.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>

namespace devices {

// A profile file was rejected: `line()` is the 1-based line at fault, 0 when it could not be
// read; the message names it and quotes at most a short excerpt.
class ProfileError : public std::runtime_error {
  public:
    ProfileError(uint64_t line, const std::string& what) : std::runtime_error(what), line_(line) {}
    [[nodiscard]] uint64_t line() const { return line_; }

  private:
    uint64_t line_;
};

struct SensorProfile {
    std::array<double, 3> offset_dps{};
    double noise_density = 0.0; // deg/s per sqrt(Hz)
    std::array<double, 3> scale_error{};
    double cross_axis = 0.0;
    bool filter = false;
    double clock_error = 0.0;
    uint64_t seed = 1;

    // Limits on what a file may say: the datasheet's tolerances with room to spare.
    static constexpr double MOST_OFFSET_DPS = 100.0;
    static constexpr double MOST_NOISE_DENSITY = 1.0;
    static constexpr double MOST_ERROR = 0.5; // scale and cross-axis, as fractions
    static constexpr double MOST_CLOCK_ERROR = 0.1;

    static SensorProfile parse(std::istream& in);
    // As parse, from a file; the message starts with the file name.
    static SensorProfile load(const std::filesystem::path& file);

    // The rates the part measures for the true `rates`, before noise.
    [[nodiscard]] Rates measured(const Rates& rates) const;

    bool operator==(const SensorProfile&) const = default;
};

} // namespace devices
