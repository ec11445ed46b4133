// The sensor line decoded from bus traffic built here transaction by transaction, for the
// cases the tools' faults do not make: a sensor that drops out after calibration, one that
// refuses its configuration, short reads, and the calibration read that does not count for the
// control loop.
#include "support/row_name.h"
#include "tools/sensor_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kind = trace::I2cEvent::Kind;

constexpr uint8_t WRITE = 0xD0; // the sensor's address, to write
constexpr uint8_t READ = 0xD1;

// Drives a report with the firmware's transfers, each one answered or refused as told.
class Bus {
  public:
    explicit Bus(tools::SensorReport& report) : report_(report) {}

    // A register read: the address is acknowledged when `present`, and `data` comes back.
    void read(uint8_t reg, const std::vector<uint8_t>& data, bool present = true) {
        event(Kind::Start);
        byte(WRITE, present);
        if (present) {
            byte(reg, true);
            event(Kind::Restart);
            byte(READ, true);
            for (const uint8_t value : data) {
                byte(value, false);
            }
        }
        event(Kind::Stop);
    }
    // A register write, its data byte acknowledged when `taken`.
    void write(uint8_t reg, uint8_t value, bool taken = true) {
        event(Kind::Start);
        byte(WRITE, true);
        byte(reg, true);
        byte(value, taken);
        event(Kind::Stop);
    }
    void identify(uint8_t identity) { read(0x75, {identity}); }
    void sample(bool present = true) { read(0x43, {1, 2, 3, 4, 5, 6}, present); }
    void calibration_ends() { report_.pa8(time_, false); }
    void send() { report_.tx(time_, 0, 0); }

  private:
    void event(Kind kind) { report_.i2c({.kind = kind, .time = ++time_}); }
    void byte(uint8_t value, bool ack) {
        report_.i2c({.kind = Kind::Byte, .time = ++time_, .value = value, .ack = ack});
    }

    tools::SensorReport& report_;
    trace::Nanoseconds time_ = 0;
};

struct Traffic {
    const char* name;
    std::function<void(Bus&)> run;
    const char* line;
};

class SensorReportOf : public testing::TestWithParam<Traffic> {};

TEST_P(SensorReportOf, SaysWhatTheBusShowed) {
    tools::SensorReport report;
    Bus bus(report);
    GetParam().run(bus);
    EXPECT_EQ(report.describe(), GetParam().line);
}

void identified_and_calibrated(Bus& bus) {
    bus.identify(0x68);
    bus.write(0x6B, 0x00);
    bus.sample();
    bus.calibration_ends();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SensorReportOf,
    testing::Values(Traffic{"NoTraffic", [](Bus&) {}, "not addressed"},
                    Traffic{"DropsOutAfterCalibration",
                            [](Bus& bus) {
                                identified_and_calibrated(bus);
                                bus.sample();
                                bus.send();
                                bus.sample(false);
                                bus.send();
                                bus.sample(false);
                                bus.send();
                            },
                            "identified and configured; sample reads failed (2)"},
                    Traffic{"ShortSampleRead",
                            [](Bus& bus) {
                                identified_and_calibrated(bus);
                                bus.read(0x43, {1, 2, 3});
                                bus.send();
                            },
                            "identified and configured; sample reads failed (1)"},
                    Traffic{"ConfigurationRefused",
                            [](Bus& bus) {
                                bus.identify(0x68);
                                bus.write(0x6B, 0x00, false);
                            },
                            "identified, but its configuration was refused"},
                    Traffic{"CalibrationReadDoesNotCountForTheLoop",
                            [](Bus& bus) {
                                identified_and_calibrated(bus);
                                bus.send();
                            },
                            "identified and configured; sample reads failed (1)"},
                    Traffic{"IdentityReadWithoutData", [](Bus& bus) { bus.read(0x75, {}, true); },
                            "no identity read"}),
    support::RowName());

} // namespace
