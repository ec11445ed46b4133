// The speeds the board's buses must keep for the devices on them, checked the same way on every
// runner as a transfer reaches the bus: I2C1's SCL against the sensor's highest clock and the I2C
// bus standard's phase minimums for its mode, and USART2's baud rate against what the radio's
// receiver tolerates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chip {

inline constexpr uint64_t SENSOR_SCL_MAX_HZ = 400'000U; // the MPU-6050's
inline constexpr uint64_t STANDARD_MODE_MAX_HZ = 100'000U;
inline constexpr uint32_t RADIO_BAUD = 9600U;        // the radio module's
inline constexpr double RECEIVER_TOLERANCE = 0.0375; // 8N1 at 16x oversampling

// Each rule an SCL of `period_ps` with a low phase of `low_ps` breaks: for example "I2C1 SCL
// 941 kHz above the MPU-6050's 400 kHz", "I2C1 SCL high 0.5 us, Fast mode needs at least 0.6 us".
std::vector<std::string> i2c_speed_problems(uint64_t period_ps, uint64_t low_ps);
// For a bit of `bit_ps` on the line: "USART2 at 10000 baud, 4.2 % from the radio's 9600: a
// receiver tolerates about 3.75 %", or "".
std::string uart_speed_problem(uint64_t bit_ps);

} // namespace chip
