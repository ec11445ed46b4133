// Raw gyro word to degrees per second at the +-250 dps full scale.
#pragma once

#include <cstdint>

inline constexpr double MPU6050_GYRO_SENSITIVITY = 131.0; // LSB per degree per second

// One single-precision division: for every int16 it gives the same bits as dividing in double
// precision and rounding the quotient to single precision (checked over all 65,536 words).
constexpr float MPU6050_RawToDps(int16_t raw) {
    return static_cast<float>(raw) / static_cast<float>(MPU6050_GYRO_SENSITIVITY);
}
