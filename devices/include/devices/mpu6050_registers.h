// The MPU-6050's register addresses (register map rev 4.2) that the model and the tools' reading
// of the bus traffic name: one list, so that both read the part the same way.
#pragma once

#include <cstdint>

namespace devices::mpu6050_reg {

inline constexpr uint8_t SMPLRT_DIV = 0x19;
inline constexpr uint8_t CONFIG = 0x1A;
inline constexpr uint8_t GYRO_CONFIG = 0x1B;
inline constexpr uint8_t ACCEL_CONFIG = 0x1C;
inline constexpr uint8_t INT_STATUS = 0x3A;
inline constexpr uint8_t ACCEL_XOUT_H = 0x3B;
inline constexpr uint8_t ACCEL_ZOUT_L = 0x40;
inline constexpr uint8_t TEMP_OUT_H = 0x41;
inline constexpr uint8_t GYRO_XOUT_H = 0x43;
inline constexpr uint8_t FIFO_EN = 0x23;
inline constexpr uint8_t USER_CTRL = 0x6A;
inline constexpr uint8_t PWR_MGMT_1 = 0x6B;
inline constexpr uint8_t FIFO_COUNT_H = 0x72;
inline constexpr uint8_t FIFO_COUNT_L = 0x73;
inline constexpr uint8_t FIFO_R_W = 0x74;
inline constexpr uint8_t WHO_AM_I = 0x75;

} // namespace devices::mpu6050_reg
