// The raw-to-rate conversion: one single-precision division that must give, for every raw word,
// the bits of dividing in double precision and rounding the quotient to single precision.
#include "mpu6050_scale.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace {

TEST(RawToDps, SingleDivisionMatchesDoubleForEveryWord) {
    int mismatches = 0;
    for (int32_t raw = std::numeric_limits<int16_t>::min();
         raw <= std::numeric_limits<int16_t>::max(); ++raw) {
        const auto word = static_cast<int16_t>(raw);
        const auto reference =
            static_cast<float>(static_cast<double>(word) / MPU6050_GYRO_SENSITIVITY);
        if (std::bit_cast<uint32_t>(MPU6050_RawToDps(word)) != std::bit_cast<uint32_t>(reference)) {
            ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

struct Known {
    const char* name;
    int16_t raw;
    uint32_t bits; // of the expected float
};

class RawToDpsKnown : public testing::TestWithParam<Known> {};

// Whole multiples of 131 give whole rates; the extremes and 1 LSB have known nearest floats.
TEST_P(RawToDpsKnown, GivesTheNearestFloat) {
    EXPECT_EQ(std::bit_cast<uint32_t>(MPU6050_RawToDps(GetParam().raw)), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RawToDpsKnown,
    testing::Values(
        Known{"OneDps", 131, std::bit_cast<uint32_t>(1.0F)},
        Known{"MinusOneDps", -131, std::bit_cast<uint32_t>(-1.0F)},
        Known{"MinusThreeDps", -393, std::bit_cast<uint32_t>(-3.0F)},
        Known{"Plus128Dps", 128 * 131, std::bit_cast<uint32_t>(128.0F)},
        Known{"MostNegativeWord", -32768, std::bit_cast<uint32_t>(-250.1374053955078125F)},
        Known{"MostPositiveWord", 32767, std::bit_cast<uint32_t>(250.1297760009765625F)},
        Known{"OneLsb", 1, std::bit_cast<uint32_t>(0.0076335878111422061920166015625F)},
        Known{"Zero", 0, 0U}),
    support::RowName());

} // namespace
