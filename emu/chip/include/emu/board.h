// The board around the chip: the MPU-6050 on I2C1 at 0x68, PA8 as the calibration line and
// USART2's TX as the radio line to the serial radio module. It turns what the chip does on
// those lines, and a halt, into the run's trace events. Build one per run, attach the sensor,
// add sinks, run.
#pragma once

#include "devices/i2c_target.h"
#include "emu/chip.h"
#include "trace/sink.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace emu {

inline constexpr uint8_t SENSOR_ADDRESS = 0x68; // 7-bit, on I2C1
inline constexpr unsigned CALIBRATION_PIN = 8;  // PA8

class Board {
  public:
    explicit Board(elf::Image image);
    explicit Board(const std::filesystem::path& elf) : Board(load_image(elf)) {}
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    Board(Board&&) = delete;
    Board& operator=(Board&&) = delete;
    ~Board() = default;

    // Set up before running.
    // At the sensor's address (0x68, or 0x69 with its AD0 pin high).
    void attach_sensor(devices::I2cTarget& sensor, uint8_t address7 = SENSOR_ADDRESS) {
        chip_.attach_i2c1(address7, sensor);
    }
    void add_sink(trace::Sink& sink) { sinks_.push_back(&sink); }

    // Runs until `until` (since reset) or a halt; may be called again to go on.
    RunResult run_until(Nanoseconds until) { return chip_.run_until(until); }
    // Runs for `duration` from reset, then tells the sinks the run has ended.
    RunResult run(Nanoseconds duration);

    [[nodiscard]] Chip& chip() { return chip_; }
    [[nodiscard]] const Chip& chip() const { return chip_; }

  private:
    Chip chip_;
    std::vector<trace::Sink*> sinks_;
    bool address_next_ = false; // the next I2C byte is an address (after a start)
};

} // namespace emu
