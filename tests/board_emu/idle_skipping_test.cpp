// Skipping the rounds of the image's waiting loops must not move any event: bring-up, the sensor
// set-up and the calibration samples over I2C come out the same to the nanosecond, and the
// skipping does most of the work.
#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "emu/board.h"
#include "trace/sink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr trace::Nanoseconds kRunLength = 1'000'000'000;

// Keeps every event as one comparable row: time, kind, value.
class Rows final : public trace::Sink {
  public:
    struct Row {
        trace::Nanoseconds time;
        int kind;
        int value;
        bool operator==(const Row&) const = default;
    };
    void pa8(trace::Nanoseconds time, bool level, const trace::Band& /*band*/) override {
        rows.push_back({time, 0, level ? 1 : 0});
    }
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds /*bit*/) override {
        rows.push_back({time, 1, byte});
    }
    void i2c(const trace::I2cEvent& event) override {
        rows.push_back({event.time, 2 + static_cast<int>(event.kind), event.value});
    }
    void variables(trace::Nanoseconds /*time*/, const trace::Variables& /*vars*/) override {}
    void halt(trace::Nanoseconds time, std::string_view /*function*/) override {
        rows.push_back({time, 9, 0});
    }
    void end(trace::Nanoseconds /*time*/) override {}

    std::vector<Row> rows;
};

TEST(ImageIdleSkipping, SameEventsWithAndWithoutSkipping) {
    Rows rows[2];
    emu::RunResult results[2] = {};
    for (int skip = 0; skip < 2; ++skip) {
        emu::Board board{std::filesystem::path(FIRMWARE_ELF)};
        devices::Mpu6050 sensor{devices::MotionScenario{}};
        board.attach_sensor(sensor);
        board.add_sink(rows[skip]);
        board.chip().set_idle_skipping(skip == 1);
        results[skip] = board.run(kRunLength);
    }
    EXPECT_GT(rows[0].rows.size(), 100U);
    EXPECT_EQ(rows[0].rows, rows[1].rows);
    EXPECT_EQ(results[0].cycles, results[1].cycles);
    EXPECT_EQ(results[0].skipped_cycles, 0U);
    EXPECT_GT(results[1].skipped_cycles * 10, results[1].cycles * 9);
}

} // namespace
