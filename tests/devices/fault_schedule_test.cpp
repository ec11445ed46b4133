// The fault schedule as a file and as the sensor's faults on the bus: rows read with their values
// or refused with their line, and each fault doing to the transfers what it says, from its time.
#include <devices/faulty_target.h>

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace devices {
namespace {

constexpr Nanoseconds MS = 1'000'000;

std::vector<Fault> parsed(const std::string& rows) {
    std::istringstream in("t_s,fault,value\n" + rows);
    return parse_faults(in);
}

TEST(FaultSchedule, ReadsEachFaultWithItsValue) {
    EXPECT_EQ(parsed("# a comment\n12.5,sensor_lost,\n14,sensor_back,\n16,nack_burst,3\n"
                     "17,corrupt_byte,0x40\n18,sensor_reset,\n"),
              (std::vector<Fault>{{12'500 * MS, Fault::Kind::SensorLost, 0},
                                  {14'000 * MS, Fault::Kind::SensorBack, 0},
                                  {16'000 * MS, Fault::Kind::NackBurst, 3},
                                  {17'000 * MS, Fault::Kind::CorruptByte, 0x40},
                                  {18'000 * MS, Fault::Kind::SensorReset, 0}}));
}

struct Refused {
    const char* name;
    const char* text;    // the whole file
    const char* message; // what the refusal says
};

class FaultScheduleRefusal : public testing::TestWithParam<Refused> {};

TEST_P(FaultScheduleRefusal, NamesTheLineAndWhy) {
    std::istringstream in(GetParam().text);
    try {
        (void)parse_faults(in);
        FAIL() << "accepted";
    } catch (const FaultError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FaultScheduleRefusal,
    testing::Values(
        Refused{"Empty", "", "line 1: the header is t_s,fault,value (the file is empty)"},
        Refused{"NoHeader", "1,sensor_lost,\n",
                "line 1: the header is t_s,fault,value ('1,sensor_lost,')"},
        Refused{"UnknownFault", "t_s,fault,value\n1,sensor_lsot,\n",
                "line 2: no such fault (sensor_lost, sensor_back, nack_burst, corrupt_byte, "
                "sensor_reset) ('1,sensor_lsot,')"},
        Refused{"MissingValue", "t_s,fault,value\n1,nack_burst,\n",
                "line 2: nack_burst takes a whole number from 1 to 1000000 ('1,nack_burst,')"},
        Refused{"ValueNotTaken", "t_s,fault,value\n1,sensor_lost,3\n",
                "line 2: sensor_lost takes no value ('1,sensor_lost,3')"},
        Refused{"ByteOutOfRange", "t_s,fault,value\n1,corrupt_byte,0x100\n",
                "line 2: corrupt_byte takes a whole number from 1 to 255 ('1,corrupt_byte,0x100')"},
        Refused{"BadTime", "t_s,fault,value\n-1,sensor_lost,\n",
                "line 2: the time is not a number of seconds from 0 to 1e6 ('-1,sensor_lost,')"},
        Refused{"OutOfOrder", "t_s,fault,value\n2,sensor_lost,\n1,sensor_back,\n",
                "line 3: the rows are in time order ('1,sensor_back,')"},
        Refused{"TooManyFields", "t_s,fault,value\n1,nack_burst,3,4\n",
                "line 2: a row is t_s,fault,value ('1,nack_burst,3,4')"}),
    support::RowName());

MotionScenario at_rest() {
    std::istringstream in("t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n");
    return MotionScenario::parse(in);
}

// One register read as the STM32's HAL does it: the address and register written, then read
// after a repeated start; nullopt where an address or byte is refused.
std::optional<uint8_t> read_register(I2cTarget& target, uint8_t reg, Nanoseconds t) {
    if (!target.start(false, t) || !target.write(reg, t) || !target.start(true, t)) {
        target.stop(t);
        return std::nullopt;
    }
    const uint8_t value = target.read(t);
    target.stop(t);
    return value;
}

constexpr uint8_t WHO_AM_I = 0x75;
constexpr uint8_t PWR_MGMT_1 = 0x6B;

TEST(FaultyTarget, EachFaultActsFromItsTime) {
    Mpu6050 sensor(at_rest());
    FaultyTarget target(sensor, parsed("1,sensor_lost,\n2,sensor_back,\n3,nack_burst,2\n"
                                       "4,corrupt_byte,0x81\n5,sensor_reset,\n"));
    EXPECT_EQ(read_register(target, WHO_AM_I, 999 * MS), 0x68);
    EXPECT_EQ(read_register(target, WHO_AM_I, 1'000 * MS), std::nullopt) << "lost";
    EXPECT_EQ(read_register(target, WHO_AM_I, 1'999 * MS), std::nullopt) << "still lost";
    EXPECT_EQ(read_register(target, WHO_AM_I, 2'000 * MS), 0x68) << "back";
    EXPECT_EQ(read_register(target, WHO_AM_I, 3'000 * MS), std::nullopt) << "burst: one";
    EXPECT_EQ(read_register(target, WHO_AM_I, 3'001 * MS), std::nullopt) << "burst: two";
    EXPECT_EQ(read_register(target, WHO_AM_I, 3'002 * MS), 0x68) << "burst over";
    EXPECT_EQ(read_register(target, WHO_AM_I, 4'000 * MS), 0x68 ^ 0x81) << "corrupted";
    EXPECT_EQ(read_register(target, WHO_AM_I, 4'001 * MS), 0x68) << "one byte only";
    ASSERT_TRUE(target.start(false, 4'500 * MS));
    EXPECT_TRUE(target.write(PWR_MGMT_1, 4'500 * MS));
    EXPECT_TRUE(target.write(0x00, 4'500 * MS)); // awake
    target.stop(4'500 * MS);
    EXPECT_EQ(read_register(target, PWR_MGMT_1, 4'600 * MS), 0x00);
    EXPECT_EQ(read_register(target, PWR_MGMT_1, 5'000 * MS), 0x40) << "reset: asleep again";
}

} // namespace
} // namespace devices
