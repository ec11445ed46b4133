// Faults on the sensor's side of the bus at chosen moments of virtual time, as a CSV file with
// the header `t_s,fault,value` and one row per fault, in time order:
//
//   t_s,fault,value
//   12.5,sensor_lost,        # the sensor answers nothing from 12.5 s on
//   14,sensor_back,          # and again from 14 s
//   16,nack_burst,3          # the next 3 transfers' addresses are refused
//   17,corrupt_byte,0x40     # the next byte read has these bits flipped
//   18,sensor_reset,         # the part is back at its power-on registers (asleep)
//
// `#` starts a comment line; the value is empty for a fault that takes none. A scenario file may
// carry its schedule as `# fault: 12.5,sensor_lost,` lines among its leading comments.
#pragma once

#include <devices/i2c_target.h>

#include <cstdint>
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace devices {

struct Fault {
    enum class Kind : uint8_t { SensorLost, SensorBack, NackBurst, CorruptByte, SensorReset };
    Nanoseconds time = 0;
    Kind kind = Kind::SensorLost;
    uint32_t value = 0; // NackBurst: the transfers; CorruptByte: the bits flipped
    bool operator==(const Fault&) const = default;
};

// The fault's name in a schedule, and in words for a report ("sensor lost").
[[nodiscard]] const char* fault_name(Fault::Kind kind);
[[nodiscard]] std::string fault_words(const Fault& fault);

// A schedule was rejected: the message names the line and quotes a short excerpt of it.
class FaultError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

[[nodiscard]] std::vector<Fault> parse_faults(std::istream& in);
// Rows alone, as a scenario file's `# fault:` comment lines give them (each at its own line).
[[nodiscard]] std::vector<Fault> parse_fault_rows(std::istream& in);
[[nodiscard]] std::vector<Fault> load_faults(const std::filesystem::path& path);

} // namespace devices
