// What a run takes from its options: the motion scenario, the sensor's profile and the run
// length.
#pragma once

#include "devices/fault_schedule.h"
#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "devices/sensor_profile.h"
#include "tools/run_options.h"
#include "trace/sink.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// Where a streamed scenario says how it ends, and where a producer may connect.
using SayMotion = std::function<void(const std::string&)>;

// The scenario the options name, or the built-in one; InputError for a bad file. A file is read
// whole; standard input (`-`), a FIFO and a producer on --motion tcp:PORT are streamed, and
// `say` told where a producer may connect and how its stream ends.
devices::MotionScenario load_scenario(const RunOptions& options, const SayMotion& say = {});

// True when the scenario is streamed (standard input, a FIFO, a producer), so that it cannot be
// read again from its start.
[[nodiscard]] bool is_streamed(const RunOptions& options);

// The files a run reads, which none of its outputs may be: the image (when there is one), the
// scenario file, the sensor's profile and the expectation files.
std::vector<std::filesystem::path> input_files(const RunOptions& options,
                                               const std::optional<std::filesystem::path>& image);

// The sensor's 7-bit address on the bus, by its AD0 pin.
[[nodiscard]] inline uint8_t sensor_address(const RunOptions& options) {
    return options.ad0_high ? devices::Mpu6050::BUS_ADDRESS_AD0_HIGH
                            : devices::Mpu6050::BUS_ADDRESS;
}

// The sensor's profile: the file --sensor-profile names; else the `# sensor: key = value` lines
// of a scenario file's leading comments; else an ideal part. InputError for a bad profile (its
// line in its file).
devices::SensorProfile load_sensor_profile(const RunOptions& options);
// The sensor's faults of --faults (none without it); InputError naming the file and its line.
std::vector<devices::Fault> load_faults(const RunOptions& options);

// How long a run of `motion` lasts: the --duration asked for; without one, to the last row of the
// scenario file the options name plus AFTER_LAST_ROW_S, so that the motion's end and what follows
// it are seen; the built-in scenario, a motion given without a file and a streamed one (whose
// end is not known before the run) BUILT_IN_DURATION_S.
inline constexpr double AFTER_LAST_ROW_S = 5.0;
inline constexpr double BUILT_IN_DURATION_S = 20.0;
trace::Nanoseconds run_length(const RunOptions& options, const devices::MotionScenario& motion);

} // namespace tools
